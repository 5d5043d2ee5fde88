// The project's M.R.A. profile as it is kept in `model_context`, and the
// profiles offered under "Use Existing".
import type { ProjectInfo } from "../services/activeProject";

export interface MraConfig {
  topic: string;
  industry: string;
  details: string;
}

export const EMPTY_MRA: MraConfig = { topic: "", industry: "", details: "" };

// Empty, unreadable or partial text reads as empty fields rather than failing:
// the profile is typed by people and also written by older versions.
export function readMraConfig(modelContext: string | null | undefined): MraConfig {
  if (!modelContext) return { ...EMPTY_MRA };
  let parsed: unknown;
  try {
    parsed = JSON.parse(modelContext);
  } catch {
    return { ...EMPTY_MRA };
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return { ...EMPTY_MRA };
  const rec = parsed as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  return { topic: text(rec.topic), industry: text(rec.industry), details: text(rec.details) };
}

// Exactly these three keys, in this order.
export function writeMraConfig(config: MraConfig): string {
  return JSON.stringify({ topic: config.topic, industry: config.industry, details: config.details });
}

export function trimMra(config: MraConfig): MraConfig {
  return { topic: config.topic.trim(), industry: config.industry.trim(), details: config.details.trim() };
}

export interface ExistingProfile {
  id: string;
  topic: string;
  industry: string;
  details: string;
}

export function existingProfiles(projects: ProjectInfo[]): ExistingProfile[] {
  const seen = new Set<string>();
  const out: ExistingProfile[] = [];
  for (const p of projects) {
    if (!p.domain) continue;
    const key = `${p.name}|${p.domain}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push({ id: p.id, topic: p.name, industry: p.domain, details: p.description ?? "" });
  }
  return out;
}
