// What the tasks calendar draws: tasks per day, the upcoming deadlines and
// the labels of dates. A deadline is a calendar date, so it is read from
// its own digits and never as a UTC instant, which would move it a day in
// time zones west of UTC.
import type { ProjectTask } from "../reminders/projectTasks";

export const CHIPS_PER_DAY = 2;
export const UPCOMING_LIMIT = 8;

export function tasksByDay(tasks: ProjectTask[]): Map<string, ProjectTask[]> {
  const days = new Map<string, ProjectTask[]>();
  for (const t of tasks) {
    if (typeof t.deadline !== "string" || t.deadline === "") continue;
    const list = days.get(t.deadline);
    if (list) list.push(t);
    else days.set(t.deadline, [t]);
  }
  return days;
}

// Not done, with a deadline, earliest first (ties keep list order).
export function upcomingTasks(tasks: ProjectTask[]): ProjectTask[] {
  return tasks
    .filter((t) => !t.done && typeof t.deadline === "string" && t.deadline !== "")
    .sort((a, b) => ((a.deadline as string) < (b.deadline as string) ? -1 : (a.deadline as string) > (b.deadline as string) ? 1 : 0))
    .slice(0, UPCOMING_LIMIT);
}

// Calendar fields are formatted as a UTC instant in UTC, so neither the
// machine's zone nor a change of it can move the day.
const SHORT = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", timeZone: "UTC" });
const MONTH_TITLE = new Intl.DateTimeFormat("en-US", { month: "long", year: "numeric", timeZone: "UTC" });

function calendarDate(iso: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return null;
  const d = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
  return Number.isNaN(d.getTime()) ? null : d;
}

// "2026-03-07" as "Mar 7" in every time zone; other text shows as it is.
export function shortDeadline(iso: string): string {
  const d = calendarDate(iso);
  return d ? SHORT.format(d) : iso;
}

export interface Month {
  year: number;
  month: number;
}

export function currentMonth(now: Date = new Date()): Month {
  return { year: now.getFullYear(), month: now.getMonth() };
}

export function shiftMonth(m: Month, by: number): Month {
  const index = m.year * 12 + m.month + by;
  return { year: Math.floor(index / 12), month: ((index % 12) + 12) % 12 };
}

export function monthTitle(m: Month): string {
  return MONTH_TITLE.format(new Date(Date.UTC(m.year, m.month, 1)));
}
