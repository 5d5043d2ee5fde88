// The model's standing instructions and task list, at the top of the Notes
// library. It stays mounted under the editor view, so its timer and flush
// live as long as the page. Nothing is sent until the load succeeded: a
// save over a failed load would replace the stored notes with an empty copy.
import { ChevronDown, MessageSquare, X } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";

import { callBackend } from "../api";
import { LoadFailed } from "../components/LoadFailed";
import { registerFlushHandler } from "../services/flush";
import { useGuardedLoad } from "../services/loadGuard";
import { createModelNotesSaver, EMPTY_MODEL_NOTES, newTask, readModelNotes, taskCounts, type ModelNotes } from "./modelNotes";
import { MODEL_NOTES_KEY, modelNotesWriter } from "./writers";

const loadModelNotes = async () => readModelNotes(await callBackend("model_notes_get"));

export function ModelNotesPanel({ hidden = false }: { hidden?: boolean }) {
  const load = useGuardedLoad<ModelNotes>(MODEL_NOTES_KEY, loadModelNotes);
  const [notes, setNotes] = useState<ModelNotes>(EMPTY_MODEL_NOTES);
  const [expanded, setExpanded] = useState(false);
  const [taskText, setTaskText] = useState("");
  const notesRef = useRef(notes);
  notesRef.current = notes;
  const loaded = load.loaded;

  useEffect(() => {
    if (load.value) setNotes(load.value);
  }, [load.value]);

  const saverRef = useRef<ReturnType<typeof createModelNotesSaver> | null>(null);
  saverRef.current ??= createModelNotesSaver({
    save: (n) => {
      if (!load.guard.canSave(MODEL_NOTES_KEY)) return;
      void modelNotesWriter.save(MODEL_NOTES_KEY, n);
    },
  });
  const saver = saverRef.current;

  useEffect(() => {
    const off = registerFlushHandler(() => saver.flush());
    return () => {
      off();
      saver.flush();
    };
  }, [saver]);

  const change = useCallback(
    (next: ModelNotes, now: boolean) => {
      if (!loaded) return;
      notesRef.current = next;
      setNotes(next);
      if (now) saver.saveNow(next);
      else saver.contextChanged(() => notesRef.current);
    },
    [loaded, saver],
  );

  const addTask = () => {
    const task = newTask(taskText);
    if (!task) return;
    change({ ...notesRef.current, tasks: [...notesRef.current.tasks, task] }, true);
    setTaskText("");
  };

  const { open, total } = taskCounts(notes);
  return (
    <section className="model-notes" hidden={hidden} aria-label="Model Notes">
      <button type="button" className="model-notes__header" aria-expanded={expanded} onClick={() => setExpanded((e) => !e)}>
        <ChevronDown size={14} className={`model-notes__chevron${expanded ? "" : " model-notes__chevron--collapsed"}`} />
        <MessageSquare size={14} />
        <span className="model-notes__title">Model Notes</span>
        <span className="model-notes__badge">
          {open}/{total} active
        </span>
      </button>
      {expanded && (
        <div className="model-notes__body">
          {load.error !== null && <LoadFailed error={load.error} onRetry={load.retry} />}
          <label className="model-notes__section">
            <span className="model-notes__label">Always-On Context</span>
            <textarea
              className="model-notes__context"
              rows={3}
              disabled={!loaded}
              placeholder="Instructions, preferences, and context the AI will always see..."
              value={notes.context}
              onChange={(e) => change({ ...notesRef.current, context: e.target.value }, false)}
            />
          </label>
          <div className="model-notes__section">
            <span className="model-notes__label">Tasks</span>
            <ul className="model-notes__tasks">
              {notes.tasks.map((t) => (
                <li key={t.id} className={`model-notes__task${t.done ? " model-notes__task--done" : ""}`}>
                  <input
                    type="checkbox"
                    checked={t.done}
                    disabled={!loaded}
                    aria-label={t.text}
                    onChange={(e) =>
                      change(
                        { ...notesRef.current, tasks: notesRef.current.tasks.map((x) => (x.id === t.id ? { ...x, done: e.target.checked } : x)) },
                        true,
                      )
                    }
                  />
                  <span className="model-notes__task-text">{t.text}</span>
                  <button
                    type="button"
                    className="model-notes__task-delete"
                    aria-label={`Delete task ${t.text}`}
                    disabled={!loaded}
                    onClick={() => change({ ...notesRef.current, tasks: notesRef.current.tasks.filter((x) => x.id !== t.id) }, true)}
                  >
                    <X size={12} />
                  </button>
                </li>
              ))}
            </ul>
            <div className="model-notes__add">
              <input
                className="model-notes__add-input"
                placeholder="Add a task..."
                disabled={!loaded}
                value={taskText}
                onChange={(e) => setTaskText(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") {
                    e.preventDefault();
                    addTask();
                  }
                }}
              />
              {taskText.trim() !== "" && (
                <button type="button" className="ds-btn ds-btn--sm" disabled={!loaded} onClick={addTask}>
                  Add
                </button>
              )}
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
