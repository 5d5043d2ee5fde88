// The sources of a web search: three rows, or all of them when expanded;
// each opens in the application's web window and can be saved.
import { Bookmark, ChevronDown, Search } from "lucide-react";
import { useMemo, useState } from "react";

import { openInAppWebview } from "../../components";
import { useActiveProject } from "../../services/activeProject";
import { saveSource } from "../savedSources";
import { parseSources, sourceHost } from "../toolResults";

const COLLAPSED_ROWS = 3;

export function SourcesCard({ content }: { content: string }) {
  const sources = useMemo(() => parseSources(content), [content]);
  const [expanded, setExpanded] = useState(false);
  const { activeProject } = useActiveProject();
  if (sources.length === 0) return null;
  const rows = expanded ? sources : sources.slice(0, COLLAPSED_ROWS);
  const more = sources.length - COLLAPSED_ROWS;
  return (
    <div className="chat-sources-card">
      <button type="button" className="chat-sources-header" aria-expanded={expanded} onClick={() => setExpanded((e) => !e)}>
        <Search size={13} aria-hidden="true" />
        <span>Sources ({sources.length})</span>
        <ChevronDown size={14} aria-hidden="true" className={expanded ? "chat-sources-chevron chat-sources-chevron--open" : "chat-sources-chevron"} />
      </button>
      <ul className="chat-sources-list">
        {rows.map((s, i) => (
          <li key={i} className="chat-source-row">
            <a
              className="chat-source-item"
              href={s.url}
              target="_blank"
              rel="noopener noreferrer"
              onClick={(e) => {
                if (openInAppWebview(s.url)) e.preventDefault();
              }}
            >
              <span className="chat-source-item__title">{s.title}</span>
              <span className="chat-source-item__host">{sourceHost(s.url)}</span>
              {s.snippet && <span className="chat-source-item__snippet">{s.snippet}</span>}
            </a>
            <button
              type="button"
              className="chat-source-save"
              title="Save to project"
              aria-label={`Save ${s.title} to project`}
              onClick={(e) => {
                e.stopPropagation();
                saveSource(s, activeProject?.id ?? null);
              }}
            >
              <Bookmark size={13} aria-hidden="true" />
            </button>
          </li>
        ))}
      </ul>
      {!expanded && more > 0 && (
        <button
          type="button"
          className="chat-sources-more"
          onClick={(e) => {
            e.stopPropagation();
            setExpanded(true);
          }}
        >
          +{more} more sources
        </button>
      )}
    </div>
  );
}
