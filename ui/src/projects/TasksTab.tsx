// The "Reminders" tab: the task list in two groups beside the calendar.
// The page holds the list; every change here hands it the whole new list.
import { useState } from "react";

import type { ProjectTask } from "../reminders/projectTasks";
import { TaskCalendar } from "./TaskCalendar";
import { addManualTask, isManual, setDeadline, setPriority, TASK_LIMIT_TEXT, toggleDone } from "./taskEdits";
import { TaskRow } from "./TaskRow";

export interface TasksTabProps {
  tasks: ProjectTask[];
  /** False until the stored list has loaded: no change is taken before. */
  ready: boolean;
  onChange: (tasks: ProjectTask[]) => void;
}

export function TasksTab({ tasks, ready, onChange }: TasksTabProps) {
  const [text, setText] = useState("");
  const [date, setDate] = useState("");
  const [editingId, setEditingId] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  const add = () => {
    if (!ready) return;
    const result = addManualTask(tasks, text, date);
    if (result.status === "blank") return;
    if (result.status === "full") {
      setNotice(TASK_LIMIT_TEXT);
      return;
    }
    setNotice(null);
    onChange(result.tasks);
    setText("");
    setDate("");
  };

  const toggle = (id: string) => ready && onChange(toggleDone(tasks, id));
  const aiTasks = tasks.filter((t) => !isManual(t));
  const manualTasks = tasks.filter(isManual);

  const row = (t: ProjectTask, showSource: boolean) => (
    <TaskRow
      key={t.id}
      task={t}
      showSource={showSource}
      disabled={!ready}
      editingDeadline={editingId === t.id}
      onToggle={() => toggle(t.id)}
      onPriority={(p) => ready && onChange(setPriority(tasks, t.id, p))}
      onDeadline={(d) => ready && onChange(setDeadline(tasks, t.id, d))}
      onEditDeadline={(on) => setEditingId(on ? t.id : null)}
    />
  );

  return (
    <div className="projects-tasks">
      <div className="projects-tasks__list">
        <div className="projects-tasks__add">
          <input
            className="ds-input projects-tasks__add-text"
            placeholder="Add a task..."
            aria-label="Add a task"
            value={text}
            disabled={!ready}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                add();
              }
            }}
          />
          <input
            type="date"
            className="ds-input projects-tasks__add-date"
            aria-label="Deadline (optional)"
            title="Deadline (optional)"
            value={date}
            disabled={!ready}
            onChange={(e) => setDate(e.target.value)}
          />
          <button type="button" className="ds-btn ds-btn--primary ds-btn--sm" disabled={!ready || text.trim() === ""} onClick={add}>
            Add
          </button>
        </div>
        {notice !== null && (
          <p className="projects-tasks__notice" role="alert">
            {notice}
          </p>
        )}
        {tasks.length === 0 ? (
          <p className="projects-empty">No tasks yet. Add one above.</p>
        ) : (
          <>
            {aiTasks.length > 0 && (
              <section aria-label="AI Generated">
                <h3 className="projects-tasks__group">
                  AI Generated <span className="projects-ai-badge">AI</span>
                </h3>
                <ul className="projects-tasks__rows">{aiTasks.map((t) => row(t, true))}</ul>
              </section>
            )}
            {manualTasks.length > 0 && (
              <section aria-label="Manual">
                <h3 className={`projects-tasks__group${aiTasks.length > 0 ? " projects-tasks__group--spaced" : ""}`}>Manual</h3>
                <ul className="projects-tasks__rows">{manualTasks.map((t) => row(t, false))}</ul>
              </section>
            )}
          </>
        )}
      </div>
      <TaskCalendar tasks={tasks} disabled={!ready} onToggle={toggle} />
    </div>
  );
}
