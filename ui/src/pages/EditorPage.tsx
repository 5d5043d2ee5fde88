// The document editor page, bare for now: it opens the document's stored
// content (HTML and older forms are converted and written back once) and
// saves each change through the save writer.
import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";
import { ArrowLeft } from "lucide-react";
import { Link, useParams } from "react-router";

import { api } from "../api";
import { EditorView } from "../editor/EditorView";
import { documentSaveState, flushDocumentSaves, noteStoredContent, onDocumentSaveState, saveDocumentContent } from "../editor/documentSaver";
import { openStoredContent } from "../editor/format/open";
import { isObject } from "../editor/format/json";
import { openError } from "../editor/nodes/canOpen";
import { registerFlushHandler } from "../shell/flush";
import { useGuardedLoad } from "../shell/loadGuard";
import "../styles/docs.css";

// Changes are reported after this quiet time, and at once when the editor goes away.
const QUIET_MS = 250;

interface Opened {
  title: string;
  state: string;
}

async function openDocument(id: string): Promise<Opened> {
  const record: unknown = await api.getDocument(id);
  if (!isObject(record)) throw new Error("Could not load document.");
  const content = typeof record.content === "string" ? record.content : "";
  noteStoredContent(id, content);
  const opened = openStoredContent(content);
  const unreadable = openError(opened.state);
  if (unreadable !== null) {
    console.error("Editor cannot open document:", unreadable);
    throw new Error("This document holds content this editor cannot open.");
  }
  // A converted or repaired document is stored in the editor's form once;
  // an empty one waits for the first change.
  if (opened.changed && content.trim() !== "") void saveDocumentContent(id, opened.state);
  return { title: typeof record.title === "string" ? record.title : "", state: opened.state };
}

function useSaveState(docId: string) {
  const subscribe = useCallback((cb: () => void) => onDocumentSaveState((id) => id === docId && cb()), [docId]);
  return useSyncExternalStore(subscribe, () => documentSaveState(docId));
}

function DocumentEditor({ docId, opened }: { docId: string; opened: Opened }) {
  const pending = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const save = useSaveState(docId);
  // Read from the same state as the status text, so the two never disagree.
  const error = save?.state === "failed" ? save.error : null;

  const flush = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    const json = pending.current;
    pending.current = null;
    if (json !== null) void saveDocumentContent(docId, json);
  }, [docId]);

  useEffect(() => {
    const unregister = registerFlushHandler(flush);
    return () => {
      unregister();
      flush();
    };
  }, [flush]);

  const onChange = useCallback(
    (json: string) => {
      pending.current = json;
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = setTimeout(flush, QUIET_MS);
    },
    [flush],
  );

  const status = save?.state === "saving" ? "Saving…" : save?.state === "saved" ? "Saved" : save?.state === "failed" ? "Not saved" : "";
  return (
    <div className="docs-page docs-page--editing">
      <div className="docs-toolbar">
        <div className="docs-toolbar__left">
          <Link
            to="/documents"
            className="docs-back-btn"
            aria-label="Back to documents"
            title="Back to documents"
            onClick={() => void flushDocumentSaves(docId)}
          >
            <ArrowLeft size={16} aria-hidden />
          </Link>
          <span className="docs-title-input">{opened.title}</span>
        </div>
        <span
          role="status"
          title={error ?? undefined}
          className={save?.state === "saved" ? "docs-save-indicator docs-save-indicator--saved" : "docs-save-indicator"}
        >
          {status}
        </span>
      </div>
      <EditorView key={docId} initialState={opened.state} onChange={onChange} />
    </div>
  );
}

function Message({ text, error = false }: { text: string; error?: boolean }) {
  return (
    <div className="docs-page editor-message">
      <p className={error ? "editor-message__error" : undefined}>{text}</p>
      <Link to="/documents">Back to documents</Link>
    </div>
  );
}

export default function EditorPage() {
  const { docId = "" } = useParams();
  const load = useGuardedLoad<Opened>(docId === "" ? null : docId, openDocument);
  if (docId === "") return <Message text="No document id." />;
  if (load.error !== null) return <Message text={load.error || "Could not load document."} error />;
  if (!load.loaded || !load.value) {
    return (
      <div className="docs-page editor-message">
        <p>Loading document…</p>
      </div>
    );
  }
  return <DocumentEditor key={docId} docId={docId} opened={load.value} />;
}
