// The editor view of one opened document: title, status, save indicator,
// downloads and delete above the diagram editor or the chart view. Every
// change is saved 800 ms later, a pending save is written at once when the
// window is hidden or the view is left, and content that could not be read
// back is never written over.
import { ArrowLeft } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { api } from "../api";
import type { ChartConfig } from "../engines/charts";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { useErrorToast } from "../components/toast";
import { DiagramEditor } from "../engines/diagrams";
import { registerFlushHandler } from "../services/flush";
import { useShellChatConfig } from "../services/shellChat";
import { ChartDocumentView } from "./ChartDocumentView";
import { chartContent, diagramContent } from "./content";
import { exportImage, type ImageFormat } from "./download";
import { nextStatus, readStatus, sideChatContext, sideChatTexts, statusLabel } from "./model";
import { placeholderTitle, type OpenedDocument } from "./openDocument";
import { diagramWriter } from "./writer";

export const SAVE_DELAY_MS = 800;

type WriteReason = "autosave" | "title" | "flush" | "leave";
type SaveView = { state: "idle" } | { state: "saving" } | { state: "saved" } | { state: "failed"; error: string };

export interface DocumentEditorViewProps {
  opened: OpenedDocument;
  onLeave(): void;
}

export function DocumentEditorView({ opened, onLeave }: DocumentEditorViewProps) {
  const { report } = useErrorToast();
  const id = opened.record.id;
  const isChart = opened.isChart;
  const kind = isChart ? "chart" : "diagram";
  const [titleText, setTitleText] = useState(opened.title);
  const [code, setCode] = useState(opened.code);
  const [chart, setChart] = useState<ChartConfig>(opened.chart);
  const [status, setStatus] = useState(readStatus(opened.record.status));
  const [saveView, setSaveView] = useState<SaveView>({ state: "idle" });
  const [everSaved, setEverSaved] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [exporting, setExporting] = useState(false);

  // What the timers, the flush and the leave write read: always the newest.
  const now = useRef({ titleText, code, chart, storedTitle: opened.record.title });
  now.current.titleText = titleText;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(true);
  const deleted = useRef(false);

  const writeTitle = () => now.current.titleText.trim() || now.current.storedTitle;

  const write = async (reason: WriteReason) => {
      if (opened.readOnly || deleted.current) return;
      const title = writeTitle();
      const content = isChart ? chartContent(title, now.current.chart) : diagramContent(title, now.current.code);
      if (mounted.current) setSaveView({ state: "saving" });
      await diagramWriter.save(id, { title, content });
      const state = diagramWriter.stateOf(id);
      if (state?.state === "failed" && reason !== "leave") {
        if (mounted.current) report("Couldn't save", new Error(state.error));
        else console.error("Couldn't save:", state.error);
      }
      if (!mounted.current || diagramWriter.isBusy(id)) return;
      if (state?.state === "saved") {
        setSaveView({ state: "saved" });
        setEverSaved(true);
      } else if (state?.state === "failed") {
        setSaveView({ state: "failed", error: state.error });
      }
  };
  // The window's flush and the unmount write run the newest write.
  const writeRef = useRef(write);
  writeRef.current = write;

  const cancelTimer = () => {
    const pending = timer.current !== null;
    if (pending) clearTimeout(timer.current!);
    timer.current = null;
    return pending;
  };

  const schedule = () => {
    cancelTimer();
    timer.current = setTimeout(() => {
      timer.current = null;
      void write("autosave");
    }, SAVE_DELAY_MS);
  };

  useEffect(() => {
    mounted.current = true;
    const stop = registerFlushHandler(() => {
      if (cancelTimer()) void writeRef.current("flush");
    });
    return () => {
      stop();
      mounted.current = false;
      if (deleted.current) return;
      const pending = cancelTimer();
      const titleChanged = now.current.titleText.trim() !== "" && now.current.titleText.trim() !== now.current.storedTitle;
      if (pending || titleChanged) void writeRef.current("leave");
    };
  }, []);

  const changeCode = (next: string) => {
    now.current.code = next;
    setCode(next);
    schedule();
  };
  const changeChart = (next: ChartConfig) => {
    now.current.chart = next;
    setChart(next);
    schedule();
  };

  const commitTitle = () => {
    const t = titleText.trim();
    if (t === "" || t === now.current.storedTitle) return;
    now.current.storedTitle = t;
    now.current.titleText = t;
    setTitleText(t);
    cancelTimer();
    void write("title");
  };

  const cycleStatus = async () => {
    const next = nextStatus(status);
    try {
      await api.updateDocument(id, undefined, undefined, next);
      if (mounted.current) setStatus(next);
    } catch (err) {
      report("Couldn't update status", err);
    }
  };

  const remove = async () => {
    setConfirmDelete(false);
    cancelTimer();
    deleted.current = true;
    try {
      await diagramWriter.discardPending(id);
      await api.deleteDocument(id);
      onLeave();
    } catch (err) {
      deleted.current = false;
      report("Failed to delete", err);
    }
  };

  const download = async (format: ImageFormat) => {
    setExporting(true);
    try {
      const outcome = await exportImage({ title: writeTitle(), chart: isChart ? now.current.chart : null, code: now.current.code }, format);
      if (!outcome.ok) report(outcome.title, outcome.error);
      else if (outcome.result.saved === false) report("Export failed", new Error(outcome.result.error));
    } finally {
      if (mounted.current) setExporting(false);
    }
  };

  const texts = sideChatTexts(kind);
  useShellChatConfig({
    title: texts.title,
    emptyDescription: texts.emptyDescription,
    emptyExample: texts.emptyExample,
    placeholder: texts.placeholder,
    scopeId: id,
    getContextLabel: () => texts.labelPrefix + now.current.titleText,
    getContext: () =>
      sideChatContext(kind, now.current.titleText, id, isChart ? JSON.stringify(now.current.chart) : now.current.code),
  });

  const indicator =
    saveView.state === "saving"
      ? "Saving..."
      : saveView.state === "failed"
        ? "Not saved"
        : everSaved
          ? "Saved"
          : "—";

  return (
    <div className="docs-page docs-page--editing diagrams-page">
      <div className="docs-editor">
        <div className="docs-toolbar">
          <div className="docs-toolbar__left">
            <button type="button" className="docs-back-btn" aria-label="Back to diagrams" title="Back to diagrams" onClick={onLeave}>
              <ArrowLeft size={14} aria-hidden="true" />
            </button>
            <input
              className="docs-title-input"
              aria-label="Title"
              placeholder={`${placeholderTitle(isChart)} — add a title`}
              value={titleText}
              readOnly={opened.readOnly}
              onChange={(e) => setTitleText(e.target.value)}
              onBlur={commitTitle}
              onKeyDown={(e) => {
                if (e.key === "Enter") e.currentTarget.blur();
              }}
            />
          </div>
          <div className="docs-toolbar__right">
            <button type="button" className="docs-status-select" aria-label={`Diagram status: ${statusLabel(status)}`} onClick={() => void cycleStatus()}>
              <span className={`docs-status-dot docs-status-dot--${status}`} aria-hidden="true" />
              <span className="docs-status-label">{statusLabel(status)}</span>
            </button>
            <span
              className={`docs-save-indicator${indicator === "Saved" ? " docs-save-indicator--saved" : ""}${saveView.state === "failed" ? " docs-save-indicator--failed" : ""}`}
              role="status"
              title={saveView.state === "failed" ? saveView.error : undefined}
            >
              {indicator}
              {saveView.state === "failed" && <span className="sr-only">: {saveView.error}</span>}
            </span>
            <button type="button" className="docs-export-btn" title="Download as PNG" disabled={exporting} onClick={() => void download("png")}>
              PNG
            </button>
            {!isChart && (
              <button type="button" className="docs-export-btn" title="Download as SVG" disabled={exporting} onClick={() => void download("svg")}>
                SVG
              </button>
            )}
            <button type="button" className="docs-export-btn" title={isChart ? "Delete chart" : "Delete diagram"} onClick={() => setConfirmDelete(true)}>
              Delete
            </button>
          </div>
        </div>
        {opened.notice && (
          <div className="diagram-notice" role="status">
            {opened.notice}
          </div>
        )}
        <div className="docs-editor-area diagram-editor-page">
          {isChart ? <ChartDocumentView chart={chart} onChange={changeChart} /> : <DiagramEditor code={code} onChange={changeCode} />}
        </div>
      </div>
      <ConfirmDialog
        open={confirmDelete}
        title={isChart ? "Delete this chart?" : "Delete this diagram?"}
        message={`"${writeTitle() || placeholderTitle(isChart)}" will be permanently deleted. This cannot be undone.`}
        onConfirm={() => void remove()}
        onCancel={() => setConfirmDelete(false)}
      />
    </div>
  );
}
