// The project list's plain rules: the search, the dates and the counters.
import type { ProjectInfo } from "../services/activeProject";

export function filterProjects(projects: ProjectInfo[], search: string): ProjectInfo[] {
  const needle = search.toLowerCase();
  if (needle === "") return projects;
  return projects.filter((p) => p.name.toLowerCase().includes(needle) || (p.domain !== "" && p.domain.toLowerCase().includes(needle)));
}

const SHORT_DATE = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" });

// A timestamp as "Mar 7"; what cannot be read shows as "—".
export function formatProjectDate(iso: string | null | undefined): string {
  if (!iso) return "\u2014";
  try {
    const d = new Date(iso);
    if (Number.isNaN(d.getTime())) return "\u2014";
    return SHORT_DATE.format(d);
  } catch {
    return "\u2014";
  }
}

export function countLabel(count: number, singular: string, plural: string): string {
  return count === 1 ? singular : plural;
}

export interface KeyDate {
  id: string;
  label: string;
  date: string;
}

export function newKeyDate(uuid: () => string = () => crypto.randomUUID()): KeyDate {
  return { id: uuid(), label: "", date: "" };
}
