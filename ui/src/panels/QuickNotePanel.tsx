// A scratch pad of up to five short notes, saved to the notes library as
// the user types.
import { Minus, Plus, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { api } from "../api";
import { useActiveProject } from "../services/activeProject";
import { registerFlushHandler } from "../services/flush";
import { OPEN_QUICK_NOTE } from "../services/navigation";
import { createNoteSaver, type SaveState } from "./quickNoteSaver";
import { panelClass, usePanelState } from "./usePanelState";

export interface QuickNote {
  id: string;
  content: string;
  projectId: string | null;
  createdAt: string;
  serverId?: string;
}

export const MAX_QUICK_NOTES = 5;
export const QUICK_NOTE_SAVE_MS = 1000;

function newQuickNote(projectId: string | null): QuickNote {
  return {
    id: `note_${Date.now()}_${Math.random().toString(36).slice(2, 8).padEnd(6, "0")}`,
    content: "",
    projectId,
    createdAt: new Date().toISOString(),
  };
}

const SAVE_LABEL: Record<SaveState, string> = { idle: "\u00a0", saving: "Saving...", saved: "Saved", failed: "Not saved" };

export function QuickNotePanel() {
  const { activeProject, projects } = useActiveProject();
  const [notes, setNotes] = useState<QuickNote[]>([]);
  const [selected, setSelected] = useState(0);
  const [states, setStates] = useState<Record<string, SaveState>>({});
  const textRef = useRef<HTMLTextAreaElement>(null);

  // The newest values for handlers that outlive a render (timers, flush).
  const notesRef = useRef(notes);
  notesRef.current = notes;
  const selectedRef = useRef(selected);
  selectedRef.current = selected;
  const activeRef = useRef(activeProject);
  activeRef.current = activeProject;
  const timer = useRef<{ noteId: string; handle: ReturnType<typeof setTimeout> } | null>(null);

  const saver = useMemo(
    () =>
      createNoteSaver({
        createNote: (title, content, scopeId) => api.createNote(title, content, scopeId),
        updateNote: (id, title, content) => api.updateNote(id, title, content),
        assignNote: (id, scopeId) => api.assignNote(id, scopeId),
        onState: (noteId, state) => setStates((s) => ({ ...s, [noteId]: state })),
        onServerId: (noteId, serverId) =>
          setNotes((list) => list.map((n) => (n.id === noteId ? { ...n, serverId } : n))),
      }),
    [],
  );

  const saveNote = useCallback(
    (noteId: string) => {
      const note = notesRef.current.find((n) => n.id === noteId);
      if (note) void saver.save({ id: note.id, content: note.content, projectId: note.projectId });
    },
    [saver],
  );

  // Writes the note whose timer runs, at once; also retries a note whose
  // last save failed.
  const flushPending = useCallback(() => {
    const pending = timer.current;
    if (pending) {
      clearTimeout(pending.handle);
      timer.current = null;
      saveNote(pending.noteId);
    }
    for (const note of notesRef.current) if (note.id !== pending?.noteId && saver.hasFailed(note.id)) saveNote(note.id);
  }, [saveNote, saver]);

  useEffect(() => registerFlushHandler(flushPending), [flushPending]);
  useEffect(() => () => flushPending(), [flushPending]);

  const addNote = useCallback(() => {
    flushPending();
    const note = newQuickNote(activeRef.current?.id ?? null);
    const next = [note, ...notesRef.current].slice(0, MAX_QUICK_NOTES);
    notesRef.current = next;
    setNotes(next);
    setSelected(0);
  }, [flushPending]);

  const { open, phase, close, panelRef, onKeyDown } = usePanelState(OPEN_QUICK_NOTE, addNote);

  useEffect(() => {
    if (open && phase === "open") textRef.current?.focus();
  }, [open, phase]);

  const current = notes[selected];

  const type = (content: string) => {
    if (!current) return;
    const noteId = current.id;
    const next = notesRef.current.map((n) => (n.id === noteId ? { ...n, content } : n));
    notesRef.current = next;
    setNotes(next);
    setStates((s) => ({ ...s, [noteId]: "idle" }));
    if (timer.current) clearTimeout(timer.current.handle);
    timer.current = {
      noteId,
      handle: setTimeout(() => {
        timer.current = null;
        saveNote(noteId);
      }, QUICK_NOTE_SAVE_MS),
    };
  };

  const select = (index: number) => {
    if (index === selectedRef.current) return;
    flushPending();
    setSelected(index);
  };

  const chooseProject = (projectId: string | null) => {
    if (!current) return;
    const noteId = current.id;
    const next = notesRef.current.map((n) => (n.id === noteId ? { ...n, projectId } : n));
    notesRef.current = next;
    setNotes(next);
    const serverId = saver.serverId(noteId);
    if (!serverId) return;
    if (current.content.trim() === "") {
      api.assignNote(serverId, projectId).catch(() => {});
      return;
    }
    if (timer.current?.noteId === noteId) {
      clearTimeout(timer.current.handle);
      timer.current = null;
    }
    saveNote(noteId);
  };

  if (!open) return null;
  const projectName = current?.projectId ? projects.find((p) => p.id === current.projectId)?.name : undefined;
  const state = current ? states[current.id] ?? "idle" : "idle";

  return (
    <section ref={panelRef} className={panelClass("notes-panel", phase)} aria-label="Quick Note" tabIndex={-1} onKeyDown={onKeyDown}>
      <header className="panel__header">
        <h2 className="panel__title">Quick Note</h2>
        <div className="panel__header-actions">
          <button type="button" className="panel__icon-btn" aria-label="Minimize" title="Minimize" onClick={close}>
            <Minus size={14} />
          </button>
          <button type="button" className="panel__icon-btn" aria-label="Close" title="Close" onClick={close}>
            <X size={14} />
          </button>
        </div>
      </header>
      <div className="notes-panel__dots">
        {notes.map((n, i) => (
          <button
            key={n.id}
            type="button"
            title={`Note ${i + 1}`}
            aria-label={`Note ${i + 1}`}
            aria-pressed={i === selected}
            className={i === selected ? "notes-panel__dot notes-panel__dot--active" : "notes-panel__dot"}
            onClick={() => select(i)}
          />
        ))}
        <button type="button" className="notes-panel__add" title="New note" aria-label="New note" onClick={addNote}>
          <Plus size={12} />
        </button>
      </div>
      <textarea
        ref={textRef}
        className="notes-panel__text"
        placeholder="Start typing..."
        value={current?.content ?? ""}
        onChange={(e) => type(e.target.value)}
      />
      <footer className="notes-panel__bar">
        <select
          className="notes-panel__project"
          aria-label="Note project"
          value={projectName ? current!.projectId! : ""}
          onChange={(e) => chooseProject(e.target.value === "" ? null : e.target.value)}
        >
          <option value="">No project</option>
          {projects.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        <span className={state === "failed" ? "notes-panel__state notes-panel__state--failed" : "notes-panel__state"} role="status">
          {SAVE_LABEL[state]}
        </span>
      </footer>
    </section>
  );
}
