// Project task lists as the shell and the Projects page keep them: load
// and save through the backend, deadline status, the month grid and the
// one-time move of lists that older versions kept in local storage.
import { callBackend } from "../api";
import { readStorage, removeStorage, storageKeys } from "../services/storage";

export interface ProjectTask {
  id: string;
  text: string;
  done?: boolean;
  deadline?: string;
  [key: string]: unknown;
}

export const MAX_SAVED_TASKS = 500;
export const MAX_TASK_JSON_CHARS = 2_000_000;
export const LEGACY_TASKS_PREFIX = "lumra-project-tasks:";

export function isProjectTask(entry: unknown): entry is ProjectTask {
  if (typeof entry !== "object" || entry === null || Array.isArray(entry)) return false;
  const t = entry as Record<string, unknown>;
  return typeof t.id === "string" && typeof t.text === "string";
}

export function validTasks(list: unknown): ProjectTask[] {
  return Array.isArray(list) ? list.filter(isProjectTask) : [];
}

// The stored list; rejects when the backend does. Pages that save the
// list load it with this one (behind the load guard): an empty list in
// place of a failed load would be saved over the stored tasks.
export async function fetchProjectTasks(projectId: string): Promise<ProjectTask[]> {
  return validTasks(await callBackend("get_project_tasks", { scopeId: projectId }));
}

// For readers only (the bell): a failure reads as no tasks.
export async function loadProjectTasks(projectId: string): Promise<ProjectTask[]> {
  try {
    return await fetchProjectTasks(projectId);
  } catch (err) {
    console.error("Failed to load project tasks:", err);
    return [];
  }
}

// Stores the first 500 tasks. Never rejects; answers whether it wrote.
export async function saveProjectTasks(projectId: string, tasks: ProjectTask[]): Promise<boolean> {
  const text = JSON.stringify(tasks.slice(0, MAX_SAVED_TASKS));
  if (text.length > MAX_TASK_JSON_CHARS) {
    console.warn("Project task list too large to save; skipping write");
    return false;
  }
  try {
    await callBackend("save_project_tasks", { scopeId: projectId, tasks: JSON.parse(text) });
    return true;
  } catch (err) {
    console.error("Failed to save project tasks:", err);
    return false;
  }
}

const pad2 = (n: number) => String(n).padStart(2, "0");

function isoOf(d: Date): string {
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

// The local calendar date of `time` (or now) as "YYYY-MM-DD".
export function todayIso(time?: Date | number): string {
  return isoOf(time === undefined ? new Date() : new Date(time));
}

export type DeadlineStatus = "overdue" | "today" | "upcoming";

// Compares the texts as they are.
export function deadlineStatus(deadline: string | null | undefined, today: string = todayIso()): DeadlineStatus | null {
  if (!deadline) return null;
  if (deadline < today) return "overdue";
  if (deadline === today) return "today";
  return "upcoming";
}

export interface CalendarCell {
  iso: string;
  day: number;
  inMonth: boolean;
}

// Six weeks from the Sunday on or before the first of the month.
export function calendarGrid(year: number, month: number): CalendarCell[][] {
  const first = new Date(year, month, 1);
  const start = new Date(year, month, 1 - first.getDay());
  const rows: CalendarCell[][] = [];
  for (let r = 0; r < 6; r++) {
    const row: CalendarCell[] = [];
    for (let c = 0; c < 7; c++) {
      // Built from the calendar fields, so a change of clock time is no shift.
      const d = new Date(start.getFullYear(), start.getMonth(), start.getDate() + r * 7 + c);
      row.push({ iso: isoOf(d), day: d.getDate(), inMonth: d.getMonth() === month && d.getFullYear() === year });
    }
    rows.push(row);
  }
  return rows;
}

async function migrateKey(key: string): Promise<void> {
  const projectId = key.slice(LEGACY_TASKS_PREFIX.length);
  const raw = readStorage(key);
  if (raw === null) return;
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    removeStorage(key);
    return;
  }
  const kept = validTasks(parsed);
  let stored: ProjectTask[];
  try {
    stored = await fetchProjectTasks(projectId);
  } catch (err) {
    // Not known to be in the backend: the key stays for the next start.
    console.error("Failed to load project tasks:", err);
    return;
  }
  if (stored.length === 0 && kept.length > 0) {
    // A list that cannot be stored whole stays where it is rather than
    // losing its tail.
    if (kept.length > MAX_SAVED_TASKS) {
      console.warn("Legacy task list over the saved limit; kept in local storage");
      return;
    }
    if (!(await saveProjectTasks(projectId, kept))) return;
  }
  removeStorage(key);
}

let migrated: Promise<void> | null = null;

// Runs at most once per page load.
export function migrateLegacyProjectTasks(): Promise<void> {
  if (!migrated) {
    migrated = (async () => {
      try {
        const keys = storageKeys().filter((k) => k.startsWith(LEGACY_TASKS_PREFIX) && k.length > LEGACY_TASKS_PREFIX.length);
        for (const key of keys) await migrateKey(key);
      } catch (err) {
        console.error("Legacy task migration failed:", err);
      }
    })();
  }
  return migrated;
}

/** Forgets that the migration ran, as a new page load does; the next call runs it again. */
export function forgetLegacyMigration(): void {
  migrated = null;
}
