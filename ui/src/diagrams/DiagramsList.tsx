// The list of diagram and chart documents of the active project (all of
// them when none is active), loaded again each time it is shown.
import { useCallback, useRef } from "react";
import { useNavigate } from "react-router";

import { api } from "../api";
import { RecordCard, RecordDeleteDialog, RecordEmpty, RecordLibrary, RecordRow, useRecordList } from "../components/recordLibrary";
import { useErrorToast } from "../components/toast";
import { useActiveProject } from "../services/activeProject";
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

  // Only the latest-started load is applied, so a project switch mid-load shows the new project's list.
  const load = useCallback(async (k: string) => {
    // A leaving editor's last write lands first, so the list shows it.
    await diagramWriter.flush();
    return readDiagramSummaries(await api.getDocuments(k === "" ? undefined : k));
  }, []);
  const list = useRecordList<DiagramSummary>({
    load,
    loadKey: scopeId ?? "",
    onLoadFailed: (error) => report("Failed to load diagrams", error),
    filter: filterByTitle,
    remove: (d) => api.deleteDocument(d.id),
    onDeleteFailed: (error) => report("Failed to delete diagram", error),
  });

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

  const item = (d: DiagramSummary) => ({
    marker: { "data-doc-id": d.id },
    title: shownTitle(d),
    status: { label: statusLabel(d.status), modifier: readStatus(d.status) },
    date: formatDate(d.updated_at),
    openLabel: `Open ${shownTitle(d)}`,
    onOpen: () => open(d.id),
    deleteLabel: `Delete ${shownTitle(d)}`,
    deleteTitle: "Delete",
    deleteGlyph: "×",
    onDelete: () => list.askDelete(d),
  });

  let empty;
  if (!list.settled) empty = <div className="docs-library__empty">Loading...</div>;
  else if (list.records.length === 0) empty = <RecordEmpty lines={["No diagrams or charts yet", 'Click "+ New Diagram" or "+ New Chart" to get started']} />;
  else empty = <RecordEmpty lines={["No matches", "Try a different search term"]} />;

  return (
    <div className="docs-page docs-page--library diagrams-page">
      <RecordLibrary
        view={list}
        pressedToggle
        searchPlaceholder="Search diagrams..."
        actions={
          <>
            <button type="button" className="docs-create-btn" onClick={() => void create("diagram")}>
              + New Diagram
            </button>
            <button type="button" className="docs-create-btn" onClick={() => void create("chart")}>
              + New Chart
            </button>
          </>
        }
        records={list.shown}
        empty={empty}
        renderCard={(d) => <RecordCard key={d.id} {...item(d)} previewClassName="docs-card__preview--diagram" badge={kindOf(d)} />}
        renderRow={(d) => <RecordRow key={d.id} {...item(d)} type={kindOf(d)} />}
      />
      <RecordDeleteDialog
        list={list}
        title={(d) => (d && kindOf(d) === "chart" ? "Delete this chart?" : "Delete this diagram?")}
        message={(d) => `"${d ? shownTitle(d) : ""}" will be permanently deleted. This cannot be undone.`}
      />
    </div>
  );
}
