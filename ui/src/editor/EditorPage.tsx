// The page of "/editor/:docId": one stored document opened in the editor
// shell, saved a short time after each change, reloaded when the agent
// changes it, and exported from the top bar. A document this editor cannot
// open, or one too large to open, is shown read-only and left as stored.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { Link, useNavigate, useParams } from "react-router";

import { api, listenBackend } from "../api";
import { useChatActions } from "../services/chat/ChatProvider";
import { useErrorToast } from "../components";
import { registerFlushHandler } from "../services/flush";
import { SnapshotStore } from "../engines/editor/assist";
import { noteStoredDocument, saveDocument, storedUpdatedAt } from "./documentSaver";
import type { ExportFormat } from "../engines/editor/shell/ExportMenu";
import { DocumentEditor, type EditorHandle } from "../engines/editor/shell/DocumentEditor";
import type { EditorChrome } from "../engines/editor/shell/chrome";
import { ConflictBanner } from "./ConflictBanner";
import { exportSourceOf, orientationOfJson } from "./exportOptions";
import { useLeaveWait } from "./leaveGuard";
import { createOpenDocument, type OpenDocument } from "./openDocument";
import { ReadOnlyView } from "./ReadOnlyView";
import "../engines/editor/shell/shell.css";

function Message({ text, error = false, back = true }: { text: string; error?: boolean; back?: boolean }) {
  return (
    <div className="lumrae-page lumrae-message">
      <p className={error ? "lumrae-message__error" : undefined}>{text}</p>
      {back && <Link to="/documents">Back to documents</Link>}
    </div>
  );
}

function useOpenDocument(docId: string, notify: (message: string) => void): OpenDocument {
  const notifyRef = useRef(notify);
  notifyRef.current = notify;
  const doc = useMemo(
    () =>
      createOpenDocument(docId, {
        getDocument: (id) => api.getDocument(id),
        save: saveDocument,
        noteStored: noteStoredDocument,
        knownUpdatedAt: storedUpdatedAt,
        addSnapshot: (id, json, label) => SnapshotStore.add(id, json, label),
        notify: (message) => notifyRef.current(message),
        summaryOf: async (id) => {
          const list: unknown = await api.getDocuments();
          const found = Array.isArray(list) ? list.find((d) => d && typeof d === "object" && d.id === id) : undefined;
          return found && typeof found.size_bytes === "number" ? { title: typeof found.title === "string" ? found.title : "", sizeBytes: found.size_bytes } : null;
        },
      }),
    [docId],
  );
  useEffect(() => {
    void doc.load();
    return () => doc.dispose();
  }, [doc]);
  return doc;
}

function useDocumentEvents(doc: OpenDocument, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const stops: Promise<() => void>[] = [
      listenBackend<{ doc_id?: unknown } | null>("doc-updated", (payload) => doc.onDocUpdated(payload?.doc_id)),
      listenBackend("documents-changed", () => void doc.onDocumentsChanged()),
    ];
    return () => {
      for (const stop of stops) stop.then((off) => off(), () => {});
    };
  }, [doc, active]);
}

async function runExport(format: ExportFormat, title: string, html: string, options: { orientation: "portrait" | "landscape"; headerText?: string; footerText?: string }) {
  const exporters = await import("../engines/editor/export");
  if (format === "pdf") return exporters.exportPdf(title, html, options);
  if (format === "docx") return exporters.exportDocx(title, html, options);
  if (format === "pptx") return exporters.exportSlides(title, html, options);
  return exporters.exportMarkdown(title, html);
}

function OpenEditor({ docId }: { docId: string }) {
  const navigate = useNavigate();
  const { report: reportError } = useErrorToast();
  const doc = useOpenDocument(docId, (message) => reportError("Could not restore this version", message));
  const view = useSyncExternalStore(doc.subscribe, doc.view, doc.view);
  const { focusDocumentChat } = useChatActions();
  const record = view.record;
  // What the user typed into the title field, for the record it was typed
  // over: a new record (a load, a reload, a saved title) shows its own title.
  // Derived while rendering, so a leave right after a load never sees an
  // empty field and writes it over the stored title.
  const [titleEdit, setTitleEdit] = useState<{ record: typeof record; text: string } | null>(null);
  const title = titleEdit && titleEdit.record === record ? titleEdit.text : (record?.title ?? "");
  const titleRef = useRef(title);
  titleRef.current = title;
  const setTitle = useCallback((text: string) => setTitleEdit({ record, text }), [record]);
  useEffect(() => focusDocumentChat(docId, title), [docId, title, focusDocumentChat]);
  useDocumentEvents(doc, view.status === "editing");

  const saveTitle = useCallback(() => void doc.saveTitle(titleRef.current), [doc]);
  useEffect(
    () =>
      registerFlushHandler(() => {
        doc.flush();
        saveTitle();
      }),
    [doc, saveTitle],
  );
  const finishWrites = useCallback(async () => {
    await Promise.all([doc.saveNow(), doc.saveTitle(titleRef.current)]);
  }, [doc]);
  useLeaveWait(finishWrites, navigate, `/editor/${encodeURIComponent(docId)}`);

  const onEditor = useCallback((handle: EditorHandle | null) => doc.setFlushEditor(handle ? handle.flushChanges : null), [doc]);
  const generation = doc.generation();
  const onChange = useCallback((json: string) => doc.report(generation, json), [doc, generation]);

  const onBack = useCallback(() => {
    void finishWrites().finally(() => navigate("/documents"));
  }, [finishWrites, navigate]);

  const onExport = useCallback(
    (format: ExportFormat) => {
      const current = doc.view();
      if (!current.record) return;
      doc.flush();
      const latest = doc.view().latestJson;
      const source = exportSourceOf(latest, current.record.content);
      const options = { orientation: source.orientation, headerText: source.headerText, footerText: source.footerText };
      // The menu is free once the download has started; a failure to write the file is said when it comes.
      runExport(format, current.record.title, source.html, options)
        .then((started) => started.outcome)
        .then(
          (result) => {
            if (result.saved === false) reportError("Export failed", result.error);
          },
          (err) => reportError("Export failed", err),
        );
    },
    [doc, reportError],
  );

  const orientation = useMemo(() => orientationOfJson(view.initialState), [view.initialState]);
  const chrome = useMemo<EditorChrome>(
    () => ({
      onBack,
      title,
      onTitleChange: setTitle,
      onTitleBlur: saveTitle,
      saving: view.saving,
      saveStatus: view.saveStatus,
      saveError: view.saveError,
      orientation,
      onExport,
      documentId: docId,
      onRestoreContent: (json) => void doc.restore(json),
    }),
    [onBack, title, setTitle, saveTitle, view.saving, view.saveStatus, view.saveError, orientation, onExport, docId, doc],
  );

  if (view.status === "loading" && view.reloadCounter === 0) return <Message text="Loading document…" back={false} />;
  if (view.status === "error") return <Message text={view.error || "Could not load document."} error />;
  if (view.status === "read-only" && view.readOnly && record) {
    return <ReadOnlyView title={record.title} view={view.readOnly} content={record.content} />;
  }
  return (
    <div className="lumrae-page">
      {view.saveStatus === "conflict" && (
        <ConflictBanner onTakeStored={doc.takeStored} onKeepMine={doc.keepMine} />
      )}
      <DocumentEditor
        key={`${docId}:${view.reloadCounter}`}
        initialState={view.initialState}
        onChange={onChange}
        chrome={chrome}
        onEditor={onEditor}
      />
    </div>
  );
}

export default function EditorPage() {
  const { docId = "" } = useParams();
  if (docId === "") return <Message text="No document id." />;
  // A new id is a new page: the previous document's last text goes to it, never to this one.
  return <OpenEditor key={docId} docId={docId} />;
}

