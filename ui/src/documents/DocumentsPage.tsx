// The Documents page: the active project's documents (or all), filtered by
// title, made from a template or an uploaded file, deleted after a
// confirmation, opened in the Editor. Only the latest-started list load is
// applied; a failed one shows its error and keeps the list shown.
import { ChevronDown, Grid2x2, List, Plus, Upload, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";

import { api } from "../api";
import { useBackendEvent } from "../shell/useBackendEvent";
import { CardOpen } from "../components/CardOpen";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/DropdownMenu";
import { LoadFailed } from "../components/LoadFailed";
import { runUploadFlow, type UploadProgress } from "../files/uploadFlow";
import { useActiveProject } from "../shell/activeProject";
import { createLoadGuard } from "../shell/loadGuard";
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

export default function DocumentsPage() {
  const { activeProject } = useActiveProject();
  const scopeId = activeProject?.id ?? null;
  const scopeRef = useRef(scopeId);
  scopeRef.current = scopeId;
  const navigate = useNavigate();
  const [docs, setDocs] = useState<DocumentSummary[]>([]);
  const [loadedOnce, setLoadedOnce] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [viewMode, setViewMode] = useState<"grid" | "list">("grid");
  const [uploadOpen, setUploadOpen] = useState(false);
  const [upload, setUpload] = useState<UploadProgress>({ fileName: null, text: "" });
  const [pendingDelete, setPendingDelete] = useState<DocumentSummary | null>(null);
  const mounted = useRef(true);

  const guardRef = useRef(createLoadGuard<DocumentSummary[]>());
  const reload = useCallback(async () => {
    const key = scopeRef.current ?? "";
    const state = await guardRef.current.load(key, async (k) => readSummaries(await api.getDocuments(k === "" ? undefined : k)));
    if (!mounted.current || state.status === "loading" || state.status === "idle") return;
    if (state.status === "failed") {
      console.error("Failed to load documents:", state.error);
      setLoadError(state.error);
      return;
    }
    setLoadError(null);
    setDocs(state.value);
    setLoadedOnce(true);
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    void reload();
  }, [scopeId, reload]);

  const reloadOnChange = useCallback(() => void reload(), [reload]);
  useBackendEvent("documents-changed", reloadOnChange);

  const shown = useMemo(() => filterDocuments(docs, search), [docs, search]);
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

  const confirmDelete = async () => {
    const target = pendingDelete;
    setPendingDelete(null);
    if (!target) return;
    try {
      await api.deleteDocument(target.id);
    } catch (err) {
      console.error("Failed to delete document:", err);
    }
    await reload();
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

  const del = (d: DocumentSummary, className: string) => (
    <button
      type="button"
      className={className}
      aria-label="Delete document"
      onClick={(e) => {
        e.stopPropagation();
        setPendingDelete(d);
      }}
    >
      <X size={12} />
    </button>
  );

  return (
    <div className="docs-page docs-page--library documents-page">
      <div className="docs-library">
        <div className="docs-library__controls">
          <div className="docs-library__view-toggle">
            <button type="button" title="Grid view" aria-label="Grid view" className={`docs-view-btn${viewMode === "grid" ? " active" : ""}`} onClick={() => setViewMode("grid")}>
              <Grid2x2 size={14} />
            </button>
            <button type="button" title="List view" aria-label="List view" className={`docs-view-btn${viewMode === "list" ? " active" : ""}`} onClick={() => setViewMode("list")}>
              <List size={14} />
            </button>
          </div>
          <input
            className="docs-library__search"
            placeholder="Search documents..."
            aria-label="Search documents"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          <div className="docs-create-banner__buttons">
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
          </div>
        </div>
        {loadError !== null && <LoadFailed error={loadError} onRetry={() => void reload()} />}
        {shown.length === 0 ? (
          loadError === null && loadedOnce ? (
            <div className="docs-library__empty">
              <div>No documents yet</div>
              <div>Create your first document to get started</div>
            </div>
          ) : null
        ) : viewMode === "grid" ? (
          <div className="docs-library__grid">
            {shown.map((d) => {
              const title = displayTitle(d.title, d.doc_type);
              const type = d.doc_type || "document";
              return (
                <div key={d.id} className="docs-card" data-doc-id={d.id}>
                  <div className={`docs-card__preview docs-card__preview--${type}`}>
                    <span className="docs-card__type-badge">{typeBadge(d.doc_type)}</span>
                  </div>
                  <div className="docs-card__info">
                    <div className={`docs-card__title${title.placeholder ? " docs-card__title--placeholder" : ""}`}>{title.text}</div>
                    <div className="docs-card__meta">
                      <span className={`docs-card__status docs-card__status--${statusModifier(d.status)}`}>{statusLabel(d.status)}</span>
                      <span className="docs-card__date">{formatDocDate(d.updated_at)}</span>
                    </div>
                  </div>
                  <CardOpen label={`Open ${title.text}`} onOpen={() => openDoc(d.id)} />
                  {del(d, "docs-card__delete")}
                </div>
              );
            })}
          </div>
        ) : (
          <div className="docs-library__list">
            {shown.map((d) => {
              const title = displayTitle(d.title, d.doc_type);
              return (
                <div key={d.id} className="docs-list-item" data-doc-id={d.id}>
                  <span className={`docs-list-item__title${title.placeholder ? " docs-list-item__title--placeholder" : ""}`}>{title.text}</span>
                  <span className="docs-list-item__type">{typeBadge(d.doc_type)}</span>
                  <span className={`docs-list-item__status docs-list-item__status--${statusModifier(d.status)}`}>{statusLabel(d.status)}</span>
                  <span className="docs-list-item__date">{formatDocDate(d.updated_at)}</span>
                  <CardOpen label={`Open ${title.text}`} onOpen={() => openDoc(d.id)} />
                  {del(d, "docs-list-item__delete")}
                </div>
              );
            })}
          </div>
        )}
      </div>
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
      <ConfirmDialog
        open={pendingDelete !== null}
        title="Delete document?"
        message={deleteMessage(pendingDelete?.title ?? "")}
        onConfirm={() => void confirmDelete()}
        onCancel={() => setPendingDelete(null)}
      />
    </div>
  );
}
