// One task: tick box, text, priority chip and deadline control. A click on
// the row ticks it; the chip and the deadline control keep their clicks.
import { useEffect, useRef } from "react";

import { DropdownMenu, DropdownMenuContent, DropdownMenuRadioGroup, DropdownMenuRadioItem, DropdownMenuTrigger } from "../components/DropdownMenu";
import { deadlineStatus, type ProjectTask } from "../reminders/projectTasks";
import { shortDeadline } from "./calendar";
import { PRIORITIES, priorityLabel, sourceText, type Priority } from "./taskEdits";

export interface TaskRowProps {
  task: ProjectTask;
  showSource: boolean;
  editingDeadline: boolean;
  disabled: boolean;
  onToggle: () => void;
  onPriority: (p: Priority) => void;
  onDeadline: (date: string) => void;
  onEditDeadline: (editing: boolean) => void;
}

const keep = (e: { stopPropagation: () => void }) => e.stopPropagation();

function DeadlineField({ value, onChange, onDone }: { value: string; onChange: (v: string) => void; onDone: () => void }) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return (
    <input ref={ref} type="date" className="projects-task__date-input" aria-label="Deadline" value={value} onChange={(e) => onChange(e.target.value)} onBlur={onDone} />
  );
}

export function TaskRow({ task, showSource, editingDeadline, disabled, onToggle, onPriority, onDeadline, onEditDeadline }: TaskRowProps) {
  const deadline = typeof task.deadline === "string" ? task.deadline : "";
  const priority = typeof task.priority === "string" ? task.priority : "";
  const status = deadlineStatus(deadline);
  return (
    <li className={`projects-task${task.done ? " projects-task--done" : ""}`} data-task-id={task.id} onClick={disabled ? undefined : onToggle}>
      <input type="checkbox" className="projects-task__check" checked={task.done === true} disabled={disabled} aria-label={task.text} onClick={keep} onChange={onToggle} />
      <span className="projects-task__text">{task.text}</span>
      {showSource && (
        <span className="projects-task__source">
          {sourceText(task)} <span className="projects-ai-badge">AI</span>
        </span>
      )}
      <span onClick={keep} className="projects-task__controls">
        <DropdownMenu modal={false}>
          <DropdownMenuTrigger asChild disabled={disabled}>
            <button type="button" className={`projects-priority projects-priority--${priority}`} aria-label={`Priority: ${priorityLabel(priority)}`}>
              {priorityLabel(priority)}
            </button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="start" sideOffset={4}>
            <DropdownMenuRadioGroup value={priority} onValueChange={(v) => onPriority(v as Priority)}>
              {PRIORITIES.map((p) => (
                <DropdownMenuRadioItem key={p} value={p}>
                  {priorityLabel(p)}
                </DropdownMenuRadioItem>
              ))}
            </DropdownMenuRadioGroup>
          </DropdownMenuContent>
        </DropdownMenu>
        {editingDeadline ? (
          <span className="projects-task__deadline-edit">
            <DeadlineField value={deadline} onChange={onDeadline} onDone={() => onEditDeadline(false)} />
            {deadline !== "" && (
              <button
                type="button"
                className="projects-task__clear"
                title="Clear deadline"
                aria-label="Clear deadline"
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => {
                  onDeadline("");
                  onEditDeadline(false);
                }}
              >
                ×
              </button>
            )}
          </span>
        ) : deadline === "" ? (
          <button type="button" className="projects-task__set-date" title="Set deadline" aria-label="Set deadline" disabled={disabled} onClick={() => onEditDeadline(true)}>
            + date
          </button>
        ) : (
          <button
            type="button"
            className={`projects-task__deadline projects-task__deadline--${status}`}
            title="Edit deadline"
            aria-label={`Edit deadline ${shortDeadline(deadline)}`}
            disabled={disabled}
            onClick={() => onEditDeadline(true)}
          >
            {shortDeadline(deadline)}
          </button>
        )}
      </span>
    </li>
  );
}
