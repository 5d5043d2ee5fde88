// Edits of a project's task list. Each answers a new list, so the page can
// hand the whole list to its save loop.
import { MAX_SAVED_TASKS, type ProjectTask } from "../reminders/projectTasks";
import type { KeyDate } from "./projectList";

export type Priority = "critical" | "high" | "medium" | "low";
export const PRIORITIES: Priority[] = ["critical", "high", "medium", "low"];
const PRIORITY_LABELS: Record<string, string> = { critical: "Critical", high: "High", medium: "Medium", low: "Low" };

// A stored value outside the four is shown as it is.
export function priorityLabel(priority: unknown): string {
  const p = typeof priority === "string" ? priority : "";
  return PRIORITY_LABELS[p] ?? p;
}

export const isManual = (t: ProjectTask) => t.source === "Manual";
export const sourceText = (t: ProjectTask) => (typeof t.source === "string" ? t.source : "");

export const TASK_LIMIT_TEXT = `A project holds at most ${MAX_SAVED_TASKS} tasks.`;

export type AddResult = { status: "added"; tasks: ProjectTask[] } | { status: "blank" } | { status: "full" };

// The id is the time in milliseconds, moved on by one when a task added in
// the same millisecond already has it.
export function addManualTask(tasks: ProjectTask[], text: string, deadline: string, now: number = Date.now()): AddResult {
  const trimmed = text.trim();
  if (trimmed === "") return { status: "blank" };
  // The stored list is cut at the limit: a task past it would vanish unseen.
  if (tasks.length >= MAX_SAVED_TASKS) return { status: "full" };
  const ids = new Set(tasks.map((t) => t.id));
  let stamp = now;
  while (ids.has(`task-${stamp}`)) stamp++;
  const task: ProjectTask = { id: `task-${stamp}`, text: trimmed, done: false, source: "Manual", priority: "medium" };
  if (deadline !== "") task.deadline = deadline;
  return { status: "added", tasks: [...tasks, task] };
}

export function milestoneTasks(rows: KeyDate[], uuid: () => string = () => crypto.randomUUID()): ProjectTask[] {
  return rows
    .filter((r) => r.label.trim() !== "" && r.date !== "")
    .map((r) => ({ id: `task-${uuid()}`, text: r.label.trim(), done: false, source: "Milestone", priority: "high", deadline: r.date }));
}

const edit = (tasks: ProjectTask[], id: string, change: (t: ProjectTask) => ProjectTask) =>
  tasks.map((t) => (t.id === id ? change(t) : t));

export function toggleDone(tasks: ProjectTask[], id: string): ProjectTask[] {
  return edit(tasks, id, (t) => ({ ...t, done: !t.done }));
}

export function setPriority(tasks: ProjectTask[], id: string, priority: Priority): ProjectTask[] {
  return edit(tasks, id, (t) => ({ ...t, priority }));
}

// An empty date removes the key: no deadline is never stored as "".
export function setDeadline(tasks: ProjectTask[], id: string, date: string): ProjectTask[] {
  return edit(tasks, id, (t) => {
    const { deadline: _old, ...rest } = t;
    return date === "" ? rest : { ...rest, deadline: date };
  });
}
