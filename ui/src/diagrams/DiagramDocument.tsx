// One diagram or chart document at /diagrams/:id: read once per id (an
// answer for an id no longer shown is dropped), then edited with autosave.
import { ArrowLeft } from "lucide-react";
import { useCallback } from "react";
import { useNavigate } from "react-router";

import { api } from "../api";
import { useGuardedLoad } from "../services/loadGuard";
import { DocumentEditorView } from "./DocumentEditorView";
import { openDocument, readRecord, type OpenedDocument } from "./openDocument";
import { diagramWriter } from "./writer";

export const LOAD_FAILED_TEXT = "Could not load diagram.";

type Loaded = { ok: true; doc: OpenedDocument } | { ok: false; message: string };

export async function loadDiagramDocument(id: string): Promise<Loaded> {
  try {
    // A leaving editor's last write lands before the document is read again.
    await diagramWriter.flush(id);
    const record = readRecord(await api.getDocument(id));
    if (!record) return { ok: false, message: LOAD_FAILED_TEXT };
    return { ok: true, doc: openDocument(record) };
  } catch (err) {
    return { ok: false, message: err instanceof Error && err.message ? err.message : LOAD_FAILED_TEXT };
  }
}

export function DiagramDocument({ id }: { id: string }) {
  const navigate = useNavigate();
  const loader = useCallback((key: string) => loadDiagramDocument(key), []);
  const { value } = useGuardedLoad<Loaded>(id, loader);
  const back = () => navigate("/diagrams");

  if (!value) {
    return (
      <div className="docs-page docs-page--editing">
        <div className="docs-library__empty">Loading…</div>
      </div>
    );
  }
  if (!value.ok) {
    return (
      <div className="docs-page docs-page--editing">
        <div className="diagram-open-failed" role="alert">
          <h2 className="diagram-open-failed__title">Couldn&apos;t open this diagram or chart</h2>
          <p className="diagram-open-failed__message">{value.message}</p>
          <button type="button" className="ds-btn ds-btn--sm" onClick={back}>
            <ArrowLeft size={14} aria-hidden="true" /> Back to diagrams
          </button>
        </div>
      </div>
    );
  }
  return <DocumentEditorView key={value.doc.record.id} opened={value.doc} onLeave={back} />;
}
