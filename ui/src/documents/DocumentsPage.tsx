// The Documents page: the active project's documents (or all), filtered by
// title, made from a template or an uploaded file, deleted after a
// confirmation, opened in the Editor. Only the latest-started list load is
// applied; a failed one shows its error and keeps the list shown.
import { ChevronDown, Plus, Upload } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";

import { api } from "../api";
import { useBackendEvent } from "../services/useBackendEvent";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/DropdownMenu";
import { RecordCard, RecordDeleteDialog, RecordEmpty, RecordLibrary, RecordRow, useRecordList } from "../components/recordLibrary";
import { runUploadFlow, type UploadProgress } from "../files/uploadFlow";
import { useActiveProject } from "../services/activeProject";
import "../styles/docs.css";
import "../styles/documents.css";
import {
  deleteMessage,
  displayTitle,
  DOCUMENT_TEMPLATES,
  DOCUMENT_UPLOAD,
  filterDocuments,
  formatDocDate,
  readSummaries,
  statusLabel,
  statusModifier,
  templateTitle,
  typeBadge,
  type DocumentSummary,
  type DocumentTemplate,
} from "./model";
import { UploadDialog } from "./UploadDialog";

const idOf = (answer: unknown): string => {
  const id = (answer as { id?: unknown } | null)?.id;
  if (typeof id !== "string" || id === "") throw new Error("The new document came back without an id");
  return id;
};

const readDocuments = async (key: string) => readSummaries(await api.getDocuments(key === "" ? undefined : key));

export default function DocumentsPage() {
  const { activeProject } = useActiveProject();
  const scopeId = activeProject?.id ?? null;
  const scopeRef = useRef(scopeId);
  scopeRef.current = scopeId;
  const navigate = useNavigate();
  const [uploadOpen, setUploadOpen] = useState(false);
  const [upload, setUpload] = useState<UploadProgress>({ fileName: null, text: "" });
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // The list is read again after every delete, whether or not it went through.
  const list = useRecordList<DocumentSummary>({
    load: readDocuments,
    loadKey: scopeId ?? "",
    onLoadFailed: (error) => console.error("Failed to load documents:", error),
    filter: filterDocuments,
    remove: (d) => api.deleteDocument(d.id),
    afterDelete: "reload",
    onDeleteFailed: (error) => console.error("Failed to delete document:", error),
  });
  const { reload } = list;

  const reloadOnChange = useCallback(() => void reload(), [reload]);
  useBackendEvent("documents-changed", reloadOnChange);

  const openDoc = useCallback((id: string) => navigate(`/editor/${encodeURIComponent(id)}`, { replace: true }), [navigate]);

  const create = async (template: DocumentTemplate) => {
    try {
      const answer = await api.createDocument(templateTitle(template), template.docType, template.content, scopeRef.current ?? undefined);
      const id = idOf(answer);
      await reload();
      openDoc(id);
    } catch (err) {
      console.error("Failed to create document:", err);
    }
  };

  const chooseFile = async () => {
    const outcome = await runUploadFlow({
      ...DOCUMENT_UPLOAD,
      create: async (title, content) => idOf(await api.createDocument(title, "text", content, scopeRef.current ?? undefined)),
      onProgress: (p) => mounted.current && setUpload(p),
    });
    if (outcome.status === "cancelled") {
      if (mounted.current) setUploadOpen(false);
      return;
    }
    if (outcome.status !== "created") return;
    if (mounted.current) {
      setUploadOpen(false);
      setUpload({ fileName: null, text: "" });
    }
    openDoc(outcome.value);
    void reload();
  };

  const item = (d: DocumentSummary) => {
    const title = displayTitle(d.title, d.doc_type);
    return {
      marker: { "data-doc-id": d.id },
      title: title.text,
      placeholderTitle: title.placeholder,
      status: { label: statusLabel(d.status), modifier: statusModifier(d.status) },
      date: formatDocDate(d.updated_at),
      openLabel: `Open ${title.text}`,
      onOpen: () => openDoc(d.id),
      deleteLabel: "Delete document",
      onDelete: () => list.askDelete(d),
    };
  };

  return (
    <div className="docs-page docs-page--library documents-page">
      <RecordLibrary
        view={list}
        searchPlaceholder="Search documents..."
        actions={
          <>
            <button type="button" className="docs-create-btn" onClick={() => setUploadOpen(true)}>
              <Upload size={12} /> Upload
            </button>
            <button type="button" className="docs-create-btn" onClick={() => void create(DOCUMENT_TEMPLATES[0])}>
              <Plus size={12} /> New Document
            </button>
            {/* Not modal: a press outside closes the menu and still lands where it was aimed. */}
            <DropdownMenu modal={false}>
              <DropdownMenuTrigger asChild>
                <button type="button" className="docs-create-btn">
                  Templates <ChevronDown size={12} />
                </button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end" className="docs-template-menu">
                {DOCUMENT_TEMPLATES.map((t) => (
                  <DropdownMenuItem key={t.label} className="docs-template-item" onSelect={() => void create(t)}>
                    {t.label}
                  </DropdownMenuItem>
                ))}
              </DropdownMenuContent>
            </DropdownMenu>
          </>
        }
        loadError={list.loadError}
        onRetry={() => void reload()}
        records={list.shown}
        empty={list.loadError === null && list.loaded ? <RecordEmpty lines={["No documents yet", "Create your first document to get started"]} /> : null}
        renderCard={(d) => (
          <RecordCard key={d.id} {...item(d)} previewClassName={`docs-card__preview--${d.doc_type || "document"}`} badge={typeBadge(d.doc_type)} />
        )}
        renderRow={(d) => <RecordRow key={d.id} {...item(d)} type={typeBadge(d.doc_type)} />}
      />
      {uploadOpen && (
        <UploadDialog
          title="Upload Document"
          text="Upload a PDF, TXT, or Markdown file and we'll use AI to extract and structure it into a new document."
          fileName={upload.fileName}
          progress={upload.text}
          onChoose={() => void chooseFile()}
          onClose={() => {
            setUploadOpen(false);
            setUpload({ fileName: null, text: "" });
          }}
        />
      )}
      <RecordDeleteDialog list={list} title={() => "Delete document?"} message={(d) => deleteMessage(d?.title ?? "")} />
    </div>
  );
}
