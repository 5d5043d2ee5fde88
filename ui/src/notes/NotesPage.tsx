// The Notes page: the library of notes with the Model Notes panel, and the
// editor view of one note. A note is edited only once its whole stored
// content has been read (the list holds 120-character previews), and every
// write goes through the module's writers so an older copy never lands last.
// Each write carries the stamp of the copy the page holds: a note changed
// elsewhere meanwhile is never written over without the user's say, and the
// user's text is never dropped.
import { EditorContent } from "@tiptap/react";
import { ArrowLeft, ChevronDown, StickyNote, Trash2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { api, isChangedElsewhere } from "../api";
import { useBackendEvent } from "../services/useBackendEvent";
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
import { useActiveProject } from "../services/activeProject";
import { registerFlushHandler } from "../services/flush";
import { createLoadGuard } from "../services/loadGuard";
import { useShellChatConfig } from "../services/shellChat";
import "../styles/docs.css";
import "../styles/notes.css";
import { createNoteAutosave, type WriteReason } from "./autosave";
import { fullContentOf, forgetNote, rememberRecord } from "./fullContent";
import { ConflictBanner } from "./ConflictBanner";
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
import { copyTitleOf, forgetStamp, heldStamp, noteCopyWriter, noteWriter, takeRecord, takeSideWrite } from "./writers";

const WRITE_LABELS: Record<WriteReason, string> = {
  autosave: "Autosave failed:",
  back: "Failed to save note:",
  unmount: "Failed to flush note on unmount:",
  flush: "Autosave failed:",
};

type SaveView = "saved" | "saving" | "failed";

// The open note was written elsewhere since the page read it: its next
// write was refused. `key` names this conflict's copy of the user's text.
interface Conflict {
  id: string;
  key: string;
}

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
  const titleRef = useRef(title);
  titleRef.current = title;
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
  const [conflict, setConflictState] = useState<Conflict | null>(null);
  const conflictRef = useRef<Conflict | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const selectionRef = useRef("");
  const htmlRef = useRef("");
  // The held note's HTML as last read or written: anything else in the editor is an unsaved edit.
  const savedHtmlRef = useRef("");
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
  const setConflict = useCallback((next: Conflict | null) => {
    conflictRef.current = next;
    if (mounted.current) setConflictState(next);
  }, []);

  const titleOf = (id: string) => notesRef.current.find((n) => n.id === id)?.title ?? "";

  // The user's text of a note in conflict, kept as a note of its own (made once, then updated).
  const keepCopy = useCallback(async (c: Conflict, html: string): Promise<string | null> => {
    const note = notesRef.current.find((n) => n.id === c.id);
    const copy = { title: copyTitleOf(note?.title ?? ""), content: html, scopeId: note?.assignedProjectId ?? null };
    await noteCopyWriter.save(c.key, copy);
    const id = noteCopyWriter.recordId(c.key);
    if (noteCopyWriter.stateOf(c.key)?.state !== "saved" || id === null) {
      console.error("Failed to keep your copy of the note:", noteCopyWriter.stateOf(c.key));
      return null;
    }
    if (mounted.current) {
      const made = { ...(note ?? noteFromRecord({ id })), id, title: copy.title, content: html, assignedProjectId: copy.scopeId };
      setNotes((list) => [made, ...list.filter((n) => n.id !== id)]);
    }
    return copy.title;
  }, []);

  const writeNote = useCallback(
    async (id: string, fields: { title: string; content: string }, reason: WriteReason | "title"): Promise<boolean> => {
      const c = conflictRef.current;
      if (c?.id === id) {
        // Until the user chooses, their text stays in the editor; leaving keeps it as a copy.
        if (reason === "autosave" || reason === "title") return true;
        return (await keepCopy(c, fields.content)) !== null;
      }
      if (mounted.current) setSaveView("saving");
      await noteWriter.save(id, fields);
      const state = noteWriter.stateOf(id);
      const ok = state?.state === "saved";
      const error = state?.state === "failed" ? state.error : "";
      if (!ok && isChangedElsewhere(error)) {
        const c = { id, key: `${id}:${Date.now()}` };
        if (reason === "unmount" || reason === "back" || reason === "flush") {
          // The page is going, or may be: the text cannot wait for a choice.
          const kept = (await keepCopy(c, fields.content)) !== null;
          if (selectedRef.current === id) setConflict(c);
          return kept;
        }
        setConflict(c);
      } else if (!ok) {
        console.error(reason === "title" ? "Title save failed:" : WRITE_LABELS[reason], error || state);
      }
      if (ok && heldRef.current === id) savedHtmlRef.current = fields.content;
      if (mounted.current) {
        if (!noteWriter.isBusy(id)) setSaveView(ok ? "saved" : "failed");
        if (ok) setEntry(id, (n) => ({ ...n, content: fields.content, title: fields.title }));
      }
      return ok;
    },
    [keepCopy, setConflict, setEntry],
  );

  const autosaveRef = useRef<ReturnType<typeof createNoteAutosave> | null>(null);
  const writeNoteRef = useRef(writeNote);
  writeNoteRef.current = writeNote;
  autosaveRef.current ??= createNoteAutosave({
    delayMs: 1000,
    write: (id, html, reason) => writeNoteRef.current(id, { title: titleOf(id), content: html }, reason),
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
      // Not an edit: no update is emitted, so nothing is armed to be written.
      editor.setEditable(false, false);
      editor.commands.setContent("", { emitUpdate: false });
    }
  }, [editor]);

  const hold = useCallback(
    (note: NoteView, focus: boolean) => {
      if (!editor || editor.isDestroyed) return;
      const html = editorHtmlFor(note.content);
      editor.commands.setContent(html, { emitUpdate: false });
      htmlRef.current = editor.getHTML();
      savedHtmlRef.current = htmlRef.current;
      heldRef.current = note.id;
      setHeldId(note.id);
      setOpenError(null);
      setSaveView("saved");
      editor.setEditable(true, false);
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
        takeRecord(answer);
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
      setConflict(null);
      setNotice(null);
      clearEditor();
      setSelectedId(note.id);
      selectedRef.current = note.id;
      setTitle(note.title);
      if (whole) hold(whole, true);
      else void readWhole(note.id);
    },
    [clearEditor, hold, readWhole, setConflict],
  );

  const closeEditor = useCallback(() => {
    const id = selectedRef.current;
    autosave.cancel();
    if (id !== null && heldRef.current === id && editor && !editor.isDestroyed) {
      const html = editor.getHTML();
      // A note in conflict keeps the user's text as a copy instead.
      const inConflict = conflictRef.current?.id === id;
      void autosave.writeNow(id, html, "back");
      if (!inConflict) setEntry(id, (n) => ({ ...n, content: html }));
    }
    setConflict(null);
    setNotice(null);
    setSelectedId(null);
    selectedRef.current = null;
    setTitle("");
    setAssignOpen(false);
    setOpenError(null);
    clearEditor();
  }, [autosave, editor, clearEditor, setEntry, setConflict]);

  // The user's choice when the note was changed elsewhere.
  const reloadStored = useCallback(async () => {
    const c = conflictRef.current;
    const id = selectedRef.current;
    if (!c || c.id !== id || !editor || editor.isDestroyed) return;
    const copyTitle = await keepCopy(c, editor.getHTML());
    if (copyTitle === null) {
      setNotice("Your text could not be kept as a copy, so the note was not reloaded. Try again.");
      return;
    }
    autosave.cancel();
    setConflict(null);
    await readWhole(id);
    if (selectedRef.current === id) setNotice(`Your text was kept as the note “${copyTitle}”.`);
  }, [autosave, editor, keepCopy, readWhole, setConflict]);

  const keepMine = useCallback(async () => {
    const c = conflictRef.current;
    const id = selectedRef.current;
    if (!c || c.id !== id || !editor || editor.isDestroyed) return;
    let stored: unknown;
    try {
      stored = await api.getNote(id);
    } catch (err) {
      setNotice(`The stored note could not be read: ${err instanceof Error ? err.message : String(err)}`);
      return;
    }
    if (stored === null || stored === undefined) {
      // Deleted elsewhere: nothing to write over; the text is kept as a copy.
      const copyTitle = await keepCopy(c, editor.getHTML());
      setNotice(copyTitle ? `This note was deleted elsewhere. Your text was kept as the note “${copyTitle}”.` : "This note was deleted elsewhere.");
      return;
    }
    // Written over the stored note, now that its stamp is the one held.
    takeRecord(stored);
    setConflict(null);
    const ok = await writeNote(id, { title: titleOf(id), content: editor.getHTML() }, "autosave");
    if (ok && selectedRef.current === id) setNotice("Your text was saved over the other version.");
  }, [editor, keepCopy, setConflict, writeNote]);

  // Another writer changed the open note: with no unsaved edit here, the page shows the stored one.
  const refreshOpenNote = useCallback(async () => {
    const id = selectedRef.current;
    const clean = () =>
      id !== null &&
      selectedRef.current === id &&
      heldRef.current === id &&
      conflictRef.current === null &&
      !autosave.pending() &&
      !noteWriter.isBusy(id) &&
      !!editor &&
      !editor.isDestroyed &&
      editor.getHTML() === savedHtmlRef.current;
    if (!clean()) return;
    let answer: unknown;
    try {
      answer = await api.getNote(id!);
    } catch (err) {
      console.error("Failed to reload the open note:", err);
      return;
    }
    if (!answer || typeof answer !== "object" || !clean()) return;
    const note = noteFromRecord(answer as Record<string, unknown>);
    if (note.updatedAt === heldStamp(id!)) return;
    const titleUntouched = titleRef.current === titleOf(id!);
    takeRecord(answer);
    hold(note, false);
    setNotes((list) => list.map((n) => (n.id === id ? { ...n, content: note.content, title: note.title, updatedAt: note.updatedAt } : n)));
    if (titleUntouched) setTitle(note.title);
  }, [autosave, editor, hold]);

  const reloadOnChange = useCallback(() => {
    void reload();
    void refreshOpenNote();
  }, [reload, refreshOpenNote]);
  useBackendEvent("notes-changed", reloadOnChange);

  // Unmount: the open note is written once more; the leave flush writes what waits.
  useEffect(() => {
    mounted.current = true;
    const off = registerFlushHandler(() => autosave.flush());
    return () => {
      off();
      // The unmount write runs while mounted still reads true, so a conflict it meets keeps a copy.
      const id = selectedRef.current;
      if (id !== null && heldRef.current === id) {
        const html = editor && !editor.isDestroyed ? editor.getHTML() : htmlRef.current;
        void autosave.writeNow(id, html, "unmount");
      } else {
        autosave.cancel();
      }
      mounted.current = false;
    };
  }, [autosave, editor]);

  // --- actions ------------------------------------------------------------
  const createNote = async () => {
    try {
      const answer = await api.createNote("Untitled", "", activeRef.current?.id ?? undefined);
      takeRecord(answer);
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
    if (heldRef.current !== id || !editor || editor.isDestroyed) return;
    const old = note.title;
    setEntry(id, (n) => ({ ...n, title: trimmed }));
    const ok = await writeNote(id, { title: trimmed, content: editor.getHTML() }, "title");
    const state = noteWriter.stateOf(id);
    // A refusal because the note changed elsewhere keeps the typed title; the banner asks what to do.
    if (!ok && state?.state === "failed" && !isChangedElsewhere(state.error) && !noteWriter.isBusy(id) && mounted.current) {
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
      // The assignment moves the stored stamp on; the page's next save must not read it as a write from elsewhere.
      takeSideWrite(id, await api.assignNote(id, value));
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
      forgetStamp(target.id);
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
        takeRecord(answer);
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
        {conflict !== null && conflict.id === selectedId && <ConflictBanner onReload={reloadStored} onKeepMine={keepMine} />}
        {notice !== null && (
          <div className="notes-notice" role="status">
            <span>{notice}</span>
            <button type="button" className="ds-btn ds-btn--ghost ds-btn--icon ds-btn--sm" aria-label="Dismiss" onClick={() => setNotice(null)}>
              ×
            </button>
          </div>
        )}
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
