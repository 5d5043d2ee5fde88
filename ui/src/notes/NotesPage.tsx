// The Notes page: the library of notes with the Model Notes panel, and the
// editor view of one note. A note is edited only once its whole stored
// content has been read (the list holds 120-character previews), and every
// write goes through the module's writers so an older copy never lands last.
import { EditorContent } from "@tiptap/react";
import { ArrowLeft, ChevronDown, StickyNote, Trash2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { api } from "../api";
import { useBackendEvent } from "../shell/useBackendEvent";
import { ConfirmDialog } from "../components/ConfirmDialog";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
} from "../components/DropdownMenu";
import { useErrorToast } from "../components/toast";
import { UploadDialog } from "../documents/UploadDialog";
import { runUploadFlow, type UploadProgress } from "../files/uploadFlow";
import { useActiveProject } from "../shell/activeProject";
import { registerFlushHandler } from "../shell/flush";
import { createLoadGuard } from "../shell/loadGuard";
import { useShellChatConfig } from "../shell/shellChat";
import "../styles/docs.css";
import "../styles/notes.css";
import { createNoteAutosave, type WriteReason } from "./autosave";
import { fullContentOf, forgetNote, rememberRecord } from "./fullContent";
import {
  deleteMessage,
  editorHtmlFor,
  filterNotes,
  mayBeCut,
  NOTE_LIST_LIMIT,
  NOTE_UPLOAD,
  noteFromRecord,
  noteFromSummary,
  plainTextToHtml,
  projectName,
  SIDE_CHAT,
  sideChatContext,
  sideChatLabel,
  type KindFilter,
  type NoteView,
  type StatusFilter,
} from "./model";
import { ModelNotesPanel } from "./ModelNotesPanel";
import { editorPlainText, useNoteEditor } from "./noteEditor";
import { NoteToolbar } from "./NoteToolbar";
import { NotesLibrary } from "./NotesLibrary";
import { noteContentWriter, noteTitleWriter } from "./writers";

const WRITE_LABELS: Record<WriteReason, string> = {
  autosave: "Autosave failed:",
  back: "Failed to save note:",
  unmount: "Failed to flush note on unmount:",
  flush: "Autosave failed:",
};

type SaveView = "saved" | "saving" | "failed";

async function loadNoteList(): Promise<NoteView[]> {
  const answer = await api.getNotes(NOTE_LIST_LIMIT);
  if (!Array.isArray(answer)) throw new Error("The note list could not be read");
  return answer.map((s) => noteFromSummary(s as Record<string, unknown>));
}

export default function NotesPage() {
  const { projects, activeProject } = useActiveProject();
  const { report } = useErrorToast();
  const [notes, setNotes] = useState<NoteView[]>([]);
  const notesRef = useRef(notes);
  notesRef.current = notes;
  const [viewMode, setViewMode] = useState<"grid" | "list">("grid");
  const [search, setSearch] = useState("");
  const [statusFilter, setStatusFilter] = useState<StatusFilter>("all");
  const [kindFilter, setKindFilter] = useState<KindFilter>("all");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const selectedRef = useRef<string | null>(null);
  selectedRef.current = selectedId;
  const [title, setTitle] = useState("");
  // The note whose whole content the editor holds; null while it is read.
  const [heldId, setHeldId] = useState<string | null>(null);
  const heldRef = useRef<string | null>(null);
  const [openError, setOpenError] = useState<string | null>(null);
  const [saveView, setSaveView] = useState<SaveView>("saved");
  const [assignOpen, setAssignOpen] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<NoteView | null>(null);
  const [uploadOpen, setUploadOpen] = useState(false);
  const [upload, setUpload] = useState<UploadProgress>({ fileName: null, text: "" });
  const [fullVersion, setFullVersion] = useState(0);
  const selectionRef = useRef("");
  const htmlRef = useRef("");
  const mounted = useRef(true);
  const activeRef = useRef(activeProject);
  activeRef.current = activeProject;

  const editor = useNoteEditor({
    onChange: () => {
      const id = selectedRef.current;
      if (!editor || id === null || heldRef.current !== id) return;
      htmlRef.current = editor.getHTML();
      autosave.changed(id, () => htmlRef.current);
    },
    onSelection: (text) => {
      selectionRef.current = text ?? "";
    },
  });

  const setEntry = useCallback((id: string, change: (n: NoteView) => NoteView) => {
    setNotes((list) => list.map((n) => (n.id === id ? change(n) : n)));
  }, []);

  // --- writes -------------------------------------------------------------
  const autosaveRef = useRef<ReturnType<typeof createNoteAutosave> | null>(null);
  autosaveRef.current ??= createNoteAutosave({
    delayMs: 1000,
    write: async (id, html, reason) => {
      if (mounted.current) setSaveView("saving");
      await noteContentWriter.save(id, html);
      const state = noteContentWriter.stateOf(id);
      const ok = state?.state === "saved";
      if (!ok) console.error(WRITE_LABELS[reason], state?.state === "failed" ? state.error : state);
      if (mounted.current) {
        if (!noteContentWriter.isBusy(id)) setSaveView(ok ? "saved" : "failed");
        if (ok) setEntry(id, (n) => ({ ...n, content: html }));
      }
      return ok;
    },
  });
  const autosave = autosaveRef.current;

  // --- list ---------------------------------------------------------------
  // Until a list has been read the page cannot say there are no notes; a
  // failed read says so in place, with Retry, and keeps what is shown.
  const [loadedOnce, setLoadedOnce] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const guardRef = useRef(createLoadGuard<NoteView[]>());
  const reload = useCallback(async () => {
    const state = await guardRef.current.load("notes", loadNoteList);
    if (!mounted.current || state.status === "loading" || state.status === "idle") return;
    if (state.status === "failed") {
      console.error("Failed to load notes:", state.error);
      setLoadError(state.error);
      return;
    }
    setLoadError(null);
    setLoadedOnce(true);
    setNotes((old) => {
      const byId = new Map(old.map((n) => [n.id, n]));
      return state.value.map((n) => {
        // A note the page holds whole keeps its content while it is unchanged in the store.
        const full = fullContentOf(n.id, n.updatedAt);
        const prev = byId.get(n.id);
        if (full !== undefined) return { ...n, content: full };
        if (n.id === selectedRef.current && prev) return { ...n, content: prev.content };
        return n;
      });
    });
  }, []);

  useEffect(() => {
    mounted.current = true;
    void reload();
  }, [reload]);
  const reloadOnChange = useCallback(() => void reload(), [reload]);
  useBackendEvent("notes-changed", reloadOnChange);

  // Search covers the whole content: the notes cut at the preview length are read whole once.
  useEffect(() => {
    if (search === "") return;
    const missing = notes.filter((n) => mayBeCut(n.content) && fullContentOf(n.id, n.updatedAt) === undefined).map((n) => n.id);
    if (missing.length === 0) return;
    let live = true;
    void (async () => {
      const queue = [...missing];
      const worker = async () => {
        while (live && queue.length > 0) {
          const id = queue.shift()!;
          try {
            rememberRecord(await api.getNote(id));
          } catch (err) {
            console.error("Failed to read note for search:", err);
          }
        }
      };
      await Promise.all(Array.from({ length: 8 }, worker));
      if (live && mounted.current) setFullVersion((v) => v + 1);
    })();
    return () => {
      live = false;
    };
  }, [search, notes]);

  const shown = useMemo(
    () =>
      filterNotes(notes, {
        activeProjectId: activeProject?.id ?? null,
        search,
        status: statusFilter,
        kind: kindFilter,
        fullContent: (id) => {
          const n = notesRef.current.find((x) => x.id === id);
          return fullContentOf(id, n?.updatedAt);
        },
      }),
    // fullVersion counts the notes read whole since the last filtering.
    [notes, activeProject?.id, search, statusFilter, kindFilter, fullVersion],
  );

  // --- opening and closing --------------------------------------------------
  const clearEditor = useCallback(() => {
    heldRef.current = null;
    setHeldId(null);
    htmlRef.current = "";
    selectionRef.current = "";
    if (editor && !editor.isDestroyed) {
      editor.setEditable(false);
      editor.commands.setContent("", { emitUpdate: false });
    }
  }, [editor]);

  const hold = useCallback(
    (note: NoteView, focus: boolean) => {
      if (!editor || editor.isDestroyed) return;
      const html = editorHtmlFor(note.content);
      editor.commands.setContent(html, { emitUpdate: false });
      htmlRef.current = editor.getHTML();
      heldRef.current = note.id;
      setHeldId(note.id);
      setOpenError(null);
      setSaveView("saved");
      editor.setEditable(true);
      if (focus) setTimeout(() => editor.isDestroyed || editor.commands.focus("end"), 80);
    },
    [editor],
  );

  const readWhole = useCallback(
    async (id: string) => {
      setOpenError(null);
      try {
        const answer = await api.getNote(id);
        if (selectedRef.current !== id || !mounted.current) return;
        if (answer === null || answer === undefined) {
          setOpenError("This note no longer exists.");
          return;
        }
        rememberRecord(answer);
        const note = noteFromRecord(answer as Record<string, unknown>);
        setNotes((list) => list.map((n) => (n.id === id ? { ...n, content: note.content, title: note.title } : n)));
        setTitle(note.title);
        hold(note, false);
      } catch (err) {
        if (selectedRef.current !== id || !mounted.current) return;
        console.error("Failed to open note:", err);
        setOpenError(err instanceof Error ? err.message : String(err));
      }
    },
    [hold],
  );

  const openNote = useCallback(
    (note: NoteView, whole?: NoteView) => {
      setAssignOpen(false);
      clearEditor();
      setSelectedId(note.id);
      selectedRef.current = note.id;
      setTitle(note.title);
      if (whole) hold(whole, true);
      else void readWhole(note.id);
    },
    [clearEditor, hold, readWhole],
  );

  const closeEditor = useCallback(() => {
    const id = selectedRef.current;
    autosave.cancel();
    if (id !== null && heldRef.current === id && editor && !editor.isDestroyed) {
      const html = editor.getHTML();
      void autosave.writeNow(id, html, "back");
      setEntry(id, (n) => ({ ...n, content: html }));
    }
    setSelectedId(null);
    selectedRef.current = null;
    setTitle("");
    setAssignOpen(false);
    setOpenError(null);
    clearEditor();
  }, [autosave, editor, clearEditor, setEntry]);

  // Unmount: the open note is written once more; the leave flush writes what waits.
  useEffect(() => {
    mounted.current = true;
    const off = registerFlushHandler(() => autosave.flush());
    return () => {
      off();
      mounted.current = false;
      const id = selectedRef.current;
      if (id !== null && heldRef.current === id) {
        const html = editor && !editor.isDestroyed ? editor.getHTML() : htmlRef.current;
        void autosave.writeNow(id, html, "unmount");
      } else {
        autosave.cancel();
      }
    };
  }, [autosave, editor]);

  // --- actions ------------------------------------------------------------
  const createNote = async () => {
    try {
      const answer = await api.createNote("Untitled", "", activeRef.current?.id ?? undefined);
      rememberRecord(answer);
      const note = noteFromRecord(answer as Record<string, unknown>);
      setNotes((list) => [note, ...list.filter((n) => n.id !== note.id)]);
      openNote(note, note);
    } catch (err) {
      console.error("Failed to create note:", err);
    }
  };

  const saveTitle = async () => {
    const id = selectedRef.current;
    if (id === null) return;
    const note = notesRef.current.find((n) => n.id === id);
    const trimmed = title.trim();
    if (!note || trimmed === "" || trimmed === note.title) return;
    const old = note.title;
    setEntry(id, (n) => ({ ...n, title: trimmed }));
    await noteTitleWriter.save(id, trimmed);
    const state = noteTitleWriter.stateOf(id);
    if (state?.state === "failed" && !noteTitleWriter.isBusy(id) && mounted.current) {
      setEntry(id, (n) => ({ ...n, title: old }));
      if (selectedRef.current === id) setTitle(old);
      report("Title save failed", state.error);
    }
  };

  const assign = async (projectId: string) => {
    const id = selectedRef.current;
    setAssignOpen(false);
    if (id === null) return;
    const note = notesRef.current.find((n) => n.id === id);
    if (!note) return;
    const old = { assignedProjectId: note.assignedProjectId, suggestedProjectId: note.suggestedProjectId, suggestionDismissed: note.suggestionDismissed };
    const value = projectId === "" ? null : projectId;
    setEntry(id, (n) => ({
      ...n,
      assignedProjectId: value,
      ...(value ? { suggestedProjectId: null, suggestionDismissed: true } : {}),
    }));
    try {
      await api.assignNote(id, value);
    } catch (err) {
      if (!mounted.current) return;
      setEntry(id, (n) => ({ ...n, ...old }));
      report("Failed to assign note", err);
    }
  };

  const confirmDelete = async () => {
    const target = pendingDelete;
    setPendingDelete(null);
    if (!target) return;
    const index = notesRef.current.findIndex((n) => n.id === target.id);
    const kept = notesRef.current[index] ?? target;
    setNotes((list) => list.filter((n) => n.id !== target.id));
    if (selectedRef.current === target.id) {
      // The note is going: nothing of it is written back.
      autosave.cancel();
      setSelectedId(null);
      selectedRef.current = null;
      setTitle("");
      clearEditor();
    }
    try {
      await api.deleteNote(target.id);
      forgetNote(target.id);
    } catch (err) {
      if (!mounted.current) return;
      setNotes((list) => {
        if (list.some((n) => n.id === kept.id)) return list;
        const next = [...list];
        next.splice(Math.min(Math.max(index, 0), next.length), 0, kept);
        return next;
      });
      report("Failed to delete note", err);
    }
  };

  const chooseFile = async () => {
    const outcome = await runUploadFlow({
      ...NOTE_UPLOAD,
      // The model's text (or the file's) is stored as escaped paragraphs: never read as markup.
      create: async (noteTitle, content) => {
        const answer = await api.createNote(noteTitle, plainTextToHtml(content), activeRef.current?.id ?? undefined);
        rememberRecord(answer);
        return noteFromRecord(answer as Record<string, unknown>);
      },
      onProgress: (p) => mounted.current && setUpload(p),
    });
    if (outcome.status === "cancelled") {
      if (mounted.current) setUploadOpen(false);
      return;
    }
    if (outcome.status !== "created" || !mounted.current) return;
    const note = outcome.value;
    setNotes((list) => [note, ...list.filter((n) => n.id !== note.id)]);
    setUploadOpen(false);
    setUpload({ fileName: null, text: "" });
    openNote(note, note);
  };

  // --- side chat ----------------------------------------------------------
  const selectedNote = notes.find((n) => n.id === selectedId) ?? null;
  const chatNote = () => ({
    id: selectedRef.current,
    title: notesRef.current.find((n) => n.id === selectedRef.current)?.title ?? null,
    selection: selectionRef.current,
    plainText: editorPlainText(editor),
  });
  useShellChatConfig({
    ...SIDE_CHAT,
    scopeId: selectedId ?? undefined,
    getContext: () => sideChatContext(chatNote()),
    getContextLabel: () => sideChatLabel(chatNote()),
  });

  const editing = selectedId !== null;
  const loadedHere = heldId !== null && heldId === selectedId;
  const assignedName = projectName(selectedNote?.assignedProjectId ?? null, projects) ?? "Unassigned";

  return (
    <div className={`docs-page ${editing ? "docs-page--editing" : "docs-page--library"} notes-page`}>
      <div className="docs-library" hidden={editing}>
        <ModelNotesPanel />
        <NotesLibrary
          notes={shown}
          projects={projects}
          viewMode={viewMode}
          onViewMode={setViewMode}
          search={search}
          onSearch={setSearch}
          statusFilter={statusFilter}
          onStatusFilter={setStatusFilter}
          kindFilter={kindFilter}
          onKindFilter={setKindFilter}
          onOpen={(n) => openNote(n)}
          onDelete={setPendingDelete}
          onCreate={() => void createNote()}
          onUpload={() => setUploadOpen(true)}
          loaded={loadedOnce}
          loadError={loadError}
          onRetry={() => void reload()}
        />
      </div>
      <div className="docs-editor notes-editor" hidden={!editing}>
        <div className="docs-toolbar">
          <div className="docs-toolbar__left">
            <button type="button" className="docs-back-btn" title="Back to notes" aria-label="Back to notes" onClick={closeEditor}>
              <ArrowLeft size={14} />
            </button>
            <input
              className="docs-title-input"
              placeholder="Untitled Note — add a title"
              aria-label="Note title"
              value={title}
              disabled={!loadedHere}
              onChange={(e) => setTitle(e.target.value)}
              onBlur={() => void saveTitle()}
            />
          </div>
          <div className="docs-toolbar__right">
            <span
              className={`docs-save-indicator${saveView === "saved" ? " docs-save-indicator--saved" : ""}${saveView === "failed" ? " docs-save-indicator--failed" : ""}`}
              role="status"
            >
              {!loadedHere ? (openError ? "" : "Loading...") : saveView === "saving" ? "Saving..." : saveView === "failed" ? "Not saved" : "Saved"}
            </span>
            <button
              type="button"
              className="docs-export-btn"
              onClick={() => selectedNote && setPendingDelete(selectedNote)}
              disabled={!selectedNote}
            >
              <Trash2 size={12} /> Delete
            </button>
          </div>
        </div>
        {editor && <NoteToolbar editor={editor} />}
        {openError !== null && (
          <div className="ds-load-failed" role="alert">
            <p className="ds-load-failed__message">{openError}</p>
            {selectedId && (
              <button type="button" className="ds-btn ds-btn--sm" onClick={() => void readWhole(selectedId)}>
                Retry
              </button>
            )}
          </div>
        )}
        <div className={`notes-editor__area${loadedHere ? "" : " notes-editor__area--loading"}`} aria-busy={!loadedHere}>
          <EditorContent editor={editor} />
        </div>
        <div className="notes-editor__bottom">
          <span className="notes-editor__status">{selectedNote?.assignedProjectId ? "Assigned" : "Unassigned"}</span>
          <DropdownMenu modal={false} open={assignOpen} onOpenChange={setAssignOpen}>
            <DropdownMenuTrigger asChild>
              <button type="button" className="ds-btn ds-btn--sm ds-btn--outline notes-editor__assign" disabled={!loadedHere}>
                {assignedName} <ChevronDown size={12} />
              </button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="start" side="top">
              <DropdownMenuRadioGroup value={selectedNote?.assignedProjectId ?? ""} onValueChange={(v) => void assign(v)}>
                <DropdownMenuRadioItem value="">Unassigned</DropdownMenuRadioItem>
                {projects.map((p) => (
                  <DropdownMenuRadioItem key={p.id} value={p.id}>
                    {p.name}
                  </DropdownMenuRadioItem>
                ))}
              </DropdownMenuRadioGroup>
            </DropdownMenuContent>
          </DropdownMenu>
        </div>
      </div>
      {uploadOpen && (
        <UploadDialog
          title="Upload File as Note"
          text="Upload a PDF, TXT, or Markdown file and we'll use AI to extract and structure it into a new note."
          icon={<StickyNote size={32} />}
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
        title="Delete note?"
        message={deleteMessage(pendingDelete?.title ?? "")}
        onConfirm={() => void confirmDelete()}
        onCancel={() => setPendingDelete(null)}
      />
    </div>
  );
}
