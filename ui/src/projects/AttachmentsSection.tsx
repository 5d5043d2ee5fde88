// The project's attachments: links typed in, and files chosen in the file
// dialog. A file is kept by its full path, which only the application
// window's dialog can give; a file picked in a browser has none, so it is
// not attached and the user is told why.
import { FileText, Link2, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { pickFiles } from "../api";
import { useToast } from "../components/toast";
import { addAttachments, fileAttachment, urlAttachment, type ScopeAttachment } from "./attachments";

export const ATTACH_FILTERS = [
  { name: "Documents", extensions: ["pdf", "doc", "docx", "txt", "md", "csv", "epub"] },
  { name: "All Files", extensions: ["*"] },
];

export const NO_PATH_TEXT = "This window cannot see where the file is kept. Attach files from the desktop app.";

export interface AttachmentsSectionProps {
  attachments: ScopeAttachment[];
  ready: boolean;
  onChange: (next: ScopeAttachment[]) => void;
}

export function AttachmentsSection({ attachments, ready, onChange }: AttachmentsSectionProps) {
  const [urlShown, setUrlShown] = useState(false);
  const [url, setUrl] = useState("");
  const urlRef = useRef<HTMLInputElement>(null);
  const latest = useRef(attachments);
  latest.current = attachments;
  const { toast } = useToast();

  useEffect(() => {
    if (urlShown) urlRef.current?.focus();
  }, [urlShown]);

  const hideUrl = () => {
    setUrl("");
    setUrlShown(false);
  };

  // Appends, or says why not and changes nothing (the typed link stays in its field).
  const append = (added: ScopeAttachment[]): boolean => {
    const outcome = addAttachments(latest.current, added);
    if (!outcome.ok) {
      toast({ title: "Couldn't attach", description: outcome.error, variant: "destructive" });
      return false;
    }
    onChange(outcome.items);
    return true;
  };

  const addUrl = () => {
    const a = urlAttachment(url);
    if (!a || !ready) return;
    if (append([a])) hideUrl();
  };

  const upload = async () => {
    try {
      const files = await pickFiles({ multiple: true, filters: ATTACH_FILTERS });
      if (!files) return;
      const withPath = files.filter((f) => f.path !== null && f.path !== "");
      if (withPath.length < files.length) toast({ title: "Couldn't attach file", description: NO_PATH_TEXT, variant: "destructive" });
      if (withPath.length === 0 || !ready) return;
      append(withPath.map((f) => fileAttachment(f.path as string)));
    } catch (err) {
      console.error("File upload failed:", err);
    }
  };

  return (
    <section className="projects-side__section" aria-label="Attachments">
      <h3 className="projects-side__heading">
        Attachments <span className="projects-side__count">{attachments.length}</span>
      </h3>
      <div className="projects-attach__buttons">
        <button type="button" className="ds-btn ds-btn--sm" disabled={!ready} onClick={() => setUrlShown(true)}>
          Add URL
        </button>
        <button type="button" className="ds-btn ds-btn--sm" disabled={!ready} onClick={() => void upload()}>
          Upload File
        </button>
      </div>
      {urlShown && (
        <div className="projects-attach__url">
          <input
            ref={urlRef}
            className="ds-input"
            placeholder="https://"
            aria-label="Link to attach"
            value={url}
            onChange={(e) => setUrl(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                addUrl();
              } else if (e.key === "Escape") {
                e.preventDefault();
                hideUrl();
              }
            }}
          />
          <button type="button" className="ds-btn ds-btn--primary ds-btn--sm" disabled={url.trim() === ""} onClick={addUrl}>
            Add
          </button>
          <button type="button" className="ds-btn ds-btn--sm" onClick={hideUrl}>
            Cancel
          </button>
        </div>
      )}
      <ul className="projects-attach__list">
        {attachments.map((a) => (
          <li key={a.id} className="projects-attach__item">
            {a.type === "url" ? <Link2 size={12} aria-hidden /> : <FileText size={12} aria-hidden />}
            <span className="projects-attach__name" title={a.value}>
              {a.name}
            </span>
            <button
              type="button"
              className="projects-attach__remove"
              aria-label={`Remove ${a.name}`}
              disabled={!ready}
              onClick={() => onChange(latest.current.filter((x) => x.id !== a.id))}
            >
              <X size={12} />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
