// Which tasks are due, and the system notifications raised for them once.
import { readStorage, writeStorage } from "../services/storage";
import { deadlineStatus, loadProjectTasks, type ProjectTask } from "./projectTasks";

export interface DueTask extends ProjectTask {
  projectId: string;
  projectName: string;
  status: "overdue" | "today";
}

export const NOTIFIED_KEY = "lumra-reminders-notified";
export const NOTIFIED_KEEP = 200;
export const NOTIFICATIONS_PER_CHECK = 4;

export async function dueTasks(
  projects: { id: string; name: string }[],
  today: string,
  load: (projectId: string) => Promise<ProjectTask[]> = loadProjectTasks,
): Promise<DueTask[]> {
  const due: DueTask[] = [];
  for (const project of projects) {
    for (const task of await load(project.id)) {
      if (task.done || !task.deadline) continue;
      const status = deadlineStatus(task.deadline, today);
      if (status === "overdue" || status === "today") due.push({ ...task, projectId: project.id, projectName: project.name, status });
    }
  }
  // Array sort is stable: ties keep project order, then task order.
  return due.sort((a, b) => (a.deadline! < b.deadline! ? -1 : a.deadline! > b.deadline! ? 1 : 0));
}

export function notifiedKeys(): string[] {
  const raw = readStorage(NOTIFIED_KEY);
  if (raw === null) return [];
  try {
    const list = JSON.parse(raw);
    return Array.isArray(list) ? list.filter((k): k is string => typeof k === "string") : [];
  } catch {
    return [];
  }
}

export interface ReminderCheckDeps {
  today: string;
  notify: (title: string, body: string) => Promise<boolean>;
  load?: (projectId: string) => Promise<ProjectTask[]>;
}

export async function runReminderCheck(
  projects: { id: string; name: string }[],
  deps: ReminderCheckDeps,
): Promise<{ due: DueTask[]; newlyNotified: number }> {
  const due = await dueTasks(projects, deps.today, deps.load);
  if (due.length === 0) return { due: [], newlyNotified: 0 };
  const known = notifiedKeys();
  const seen = new Set(known);
  const recorded: string[] = [];
  let sent = 0;
  for (const task of due) {
    const key = `${task.id}:${task.deadline}`;
    if (seen.has(key)) continue;
    seen.add(key);
    // Recorded whether or not a notification goes out, so it never repeats.
    recorded.push(key);
    if (sent < NOTIFICATIONS_PER_CHECK) {
      const title = `${task.status === "overdue" ? "Overdue" : "Due today"} · ${task.projectName}`;
      if (await deps.notify(title, task.text)) sent++;
    }
  }
  if (recorded.length > 0) writeStorage(NOTIFIED_KEY, JSON.stringify([...known, ...recorded].slice(-NOTIFIED_KEEP)));
  return { due, newlyNotified: sent };
}
