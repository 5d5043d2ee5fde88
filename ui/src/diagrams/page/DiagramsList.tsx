// The list of diagram and chart documents of the active project (all of
// them when none is active), loaded again each time it is shown.
import { Grid2x2, List } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";

import { api } from "../../api";
import { CardOpen } from "../../components/CardOpen";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { useErrorToast } from "../../components/toast";
import { useActiveProject } from "../../shell/activeProject";
import { createLoadGuard } from "../../shell/loadGuard";
import { chartContent, diagramContent, NEW_CHART_TITLE, NEW_DIAGRAM_TITLE, newChartConfig, SAMPLE_DIAGRAM_CODE } from "./content";
import { diagramWriter } from "./writer";
import { filterByTitle, formatDate, readDiagramSummaries, readStatus, statusLabel, type DiagramKind, type DiagramSummary } from "./model";

const idOf = (answer: unknown): string => {
  const id = (answer as { id?: unknown } | null)?.id;
  if (typeof id !== "string" || id === "") throw new Error("The new document came back without an id");
  return id;
};

const kindOf = (d: DiagramSummary): DiagramKind => (d.doc_type === "chart" ? "chart" : "diagram");
const shownTitle = (d: DiagramSummary) => d.title || (kindOf(d) === "chart" ? NEW_CHART_TITLE : NEW_DIAGRAM_TITLE);

export function DiagramsList() {
  const { activeProject } = useActiveProject();
  const scopeId = activeProject?.id ?? null;
  const scopeRef = useRef(scopeId);
  scopeRef.current = scopeId;
  const navigate = useNavigate();
  const { report } = useErrorToast();
  const [docs, setDocs] = useState<DiagramSummary[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState("");
  const [viewMode, setViewMode] = useState<"grid" | "list">("grid");
  const [pendingDelete, setPendingDelete] = useState<DiagramSummary | null>(null);
  const mounted = useRef(true);
  const guard = useRef(createLoadGuard<DiagramSummary[]>());

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Only the latest-started load is applied, so a project switch mid-load shows the new project's list.
  const reload = useCallback(async () => {
    const key = scopeRef.current ?? "";
    const state = await guard.current.load(key, async (k) => {
      // A leaving editor's last write lands first, so the list shows it.
      await diagramWriter.flush();
      return readDiagramSummaries(await api.getDocuments(k === "" ? undefined : k));
    });
    if (!mounted.current || state.status === "loading" || state.status === "idle") return;
    setLoading(false);
    if (state.status === "failed") report("Failed to load diagrams", state.error);
    else setDocs(state.value);
  }, [report]);

  useEffect(() => {
    void reload();
  }, [scopeId, reload]);

  const shown = useMemo(() => filterByTitle(docs, search), [docs, search]);
  const open = (id: string) => navigate(`/diagrams/${encodeURIComponent(id)}`);

  const create = async (kind: DiagramKind) => {
    const content = kind === "chart" ? chartContent(NEW_CHART_TITLE, newChartConfig()) : diagramContent(NEW_DIAGRAM_TITLE, SAMPLE_DIAGRAM_CODE);
    try {
      const answer = await api.createDocument(kind === "chart" ? NEW_CHART_TITLE : NEW_DIAGRAM_TITLE, kind, content, scopeRef.current ?? undefined);
      open(idOf(answer));
    } catch (err) {
      report(kind === "chart" ? "Failed to create chart" : "Failed to create diagram", err);
    }
  };

  const confirmDelete = async () => {
    const target = pendingDelete;
    setPendingDelete(null);
    if (!target) return;
    try {
      await api.deleteDocument(target.id);
      if (mounted.current) setDocs((list) => list.filter((d) => d.id !== target.id));
    } catch (err) {
      report("Failed to delete diagram", err);
    }
  };

  const del = (d: DiagramSummary, className: string) => (
    <button
      type="button"
      className={className}
      aria-label={`Delete ${shownTitle(d)}`}
      title="Delete"
      onClick={(e) => {
        e.stopPropagation();
        setPendingDelete(d);
      }}
    >
      ×
    </button>
  );

  let body;
  if (loading) body = <div className="docs-library__empty">Loading...</div>;
  else if (docs.length === 0)
    body = (
      <div className="docs-library__empty">
        <div>No diagrams or charts yet</div>
        <div>Click &quot;+ New Diagram&quot; or &quot;+ New Chart&quot; to get started</div>
      </div>
    );
  else if (shown.length === 0)
    body = (
      <div className="docs-library__empty">
        <div>No matches</div>
        <div>Try a different search term</div>
      </div>
    );
  else if (viewMode === "grid")
    body = (
      <div className="docs-library__grid">
        {shown.map((d) => (
          <div key={d.id} className="docs-card" data-doc-id={d.id}>
            <div className="docs-card__preview docs-card__preview--diagram">
              <span className="docs-card__type-badge">{kindOf(d)}</span>
            </div>
            <div className="docs-card__info">
              <div className="docs-card__title">{shownTitle(d)}</div>
              <div className="docs-card__meta">
                <span className={`docs-card__status docs-card__status--${readStatus(d.status)}`}>{statusLabel(d.status)}</span>
                <span className="docs-card__date">{formatDate(d.updated_at)}</span>
              </div>
            </div>
            <CardOpen label={`Open ${shownTitle(d)}`} onOpen={() => open(d.id)} />
            {del(d, "docs-card__delete")}
          </div>
        ))}
      </div>
    );
  else
    body = (
      <div className="docs-library__list">
        {shown.map((d) => (
          <div key={d.id} className="docs-list-item" data-doc-id={d.id}>
            <span className="docs-list-item__title">{shownTitle(d)}</span>
            <span className="docs-list-item__type">{kindOf(d)}</span>
            <span className={`docs-list-item__status docs-list-item__status--${readStatus(d.status)}`}>{statusLabel(d.status)}</span>
            <span className="docs-list-item__date">{formatDate(d.updated_at)}</span>
            <CardOpen label={`Open ${shownTitle(d)}`} onOpen={() => open(d.id)} />
            {del(d, "docs-list-item__delete")}
          </div>
        ))}
      </div>
    );

  return (
    <div className="docs-page docs-page--library diagrams-page">
      <div className="docs-library">
        <div className="docs-library__controls">
          <div className="docs-library__view-toggle">
            <button type="button" title="Grid view" aria-label="Grid view" aria-pressed={viewMode === "grid"} className={`docs-view-btn${viewMode === "grid" ? " active" : ""}`} onClick={() => setViewMode("grid")}>
              <Grid2x2 size={14} />
            </button>
            <button type="button" title="List view" aria-label="List view" aria-pressed={viewMode === "list"} className={`docs-view-btn${viewMode === "list" ? " active" : ""}`} onClick={() => setViewMode("list")}>
              <List size={14} />
            </button>
          </div>
          <input className="docs-library__search" placeholder="Search diagrams..." aria-label="Search diagrams" value={search} onChange={(e) => setSearch(e.target.value)} />
          <div className="docs-create-banner__buttons">
            <button type="button" className="docs-create-btn" onClick={() => void create("diagram")}>
              + New Diagram
            </button>
            <button type="button" className="docs-create-btn" onClick={() => void create("chart")}>
              + New Chart
            </button>
          </div>
        </div>
        {body}
      </div>
      <ConfirmDialog
        open={pendingDelete !== null}
        title={pendingDelete && kindOf(pendingDelete) === "chart" ? "Delete this chart?" : "Delete this diagram?"}
        message={`"${pendingDelete ? shownTitle(pendingDelete) : ""}" will be permanently deleted. This cannot be undone.`}
        onConfirm={() => void confirmDelete()}
        onCancel={() => setPendingDelete(null)}
      />
    </div>
  );
}
