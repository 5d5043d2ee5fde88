// The Settings page's figures: pure functions of what the backend answers.

export const MAP_COLORS = ["#ff7a1a", "#ffb380", "#22c55e", "#f59e0b", "#ec4899", "#fb923c", "#14b8a6", "#f97316"];
export const MAP_CENTER = { x: 140, y: 80 };
export const MAP_RADIUS = 60;
export const MAP_MAX_NODES = 6;
export const TYPICAL_DB_BYTES = 524_288_000;

export interface MapNode {
  id: string;
  label: string;
  x: number;
  y: number;
  color: string;
}

export function mapLabel(name: string): string {
  const chars = Array.from(name);
  return chars.length > 12 ? `${chars.slice(0, 12).join("")}…` : name;
}

// The first six projects on a ring with a place for every project,
// starting at the top.
export function mapNodes(projects: { id: string; name: string }[]): MapNode[] {
  const n = Math.max(projects.length, 1);
  return projects.slice(0, MAP_MAX_NODES).map((p, i) => {
    const angle = (2 * Math.PI * i) / n - Math.PI / 2;
    return {
      id: p.id,
      label: mapLabel(p.name),
      x: MAP_CENTER.x + MAP_RADIUS * Math.cos(angle),
      y: MAP_CENTER.y + MAP_RADIUS * Math.sin(angle),
      color: MAP_COLORS[i % MAP_COLORS.length],
    };
  });
}

export function accuracyColor(rate: number): string {
  if (rate >= 0.85) return "var(--success)";
  if (rate >= 0.6) return "var(--accent-yellow)";
  return "var(--error)";
}

export function dbBarPercent(dbSize: number | undefined): number {
  if (typeof dbSize !== "number" || !Number.isFinite(dbSize) || dbSize <= 0) return 0;
  return Math.min((dbSize / TYPICAL_DB_BYTES) * 100, 100);
}

// The database path with the home folder as "~". A path the backend
// already gave that way stays; in the default layout the folder before
// "/.local/share/" is the home.
export function shownDbPath(path: string | undefined | null): string | null {
  if (typeof path !== "string" || path === "") return null;
  if (path.startsWith("~")) return path;
  const at = path.indexOf("/.local/share/");
  return at > 0 ? `~${path.slice(at)}` : path;
}

export interface SystemHealth {
  model_ready?: boolean;
  inference_speed_tps?: number | null;
  memory_used_gb?: string;
  memory_total_gb?: string;
  tool_calls_successful?: number;
  tool_calls_total?: number;
  tool_success_rate?: number;
}

export function healthRows(h: SystemHealth | null): [string, string][] {
  if (!h) return [["Status", "Loading"], ["Speed", "—"], ["RAM Usage", "—"], ["Tool Calls", "—"], ["Tool Success", "—"]];
  const speed = typeof h.inference_speed_tps === "number" ? `${h.inference_speed_tps.toFixed(1)} tok/s` : "—";
  return [
    ["Status", h.model_ready === true ? "Running" : "Loading"],
    ["Speed", speed],
    ["RAM Usage", `${h.memory_used_gb ?? "—"} / ${h.memory_total_gb ?? "—"} GB`],
    ["Tool Calls", `${h.tool_calls_successful ?? 0} / ${h.tool_calls_total ?? 0}`],
    ["Tool Success", `${(h.tool_success_rate ?? 0).toFixed(0)}%`],
  ];
}

export interface ToolStats {
  total: number;
  successRate: number;
  hallucinated: number;
  topHallucinations: [string, number][];
}

export function toToolStats(a: unknown): ToolStats | null {
  if (typeof a !== "object" || a === null) return null;
  const r = a as Record<string, unknown>;
  return {
    total: typeof r.total_calls === "number" ? r.total_calls : 0,
    successRate: typeof r.success_rate === "number" ? r.success_rate : 0,
    hallucinated: typeof r.hallucinated === "number" ? r.hallucinated : 0,
    topHallucinations: Array.isArray(r.top_hallucinations)
      ? (r.top_hallucinations.filter((p) => Array.isArray(p) && p.length >= 2) as [string, number][])
      : [],
  };
}

export interface StorageInfo {
  db_size?: number;
  db_size_human?: string;
  db_path?: string;
  documents?: number;
  notes?: number;
  chunks?: number;
  conversations?: number;
  spreadsheets?: number;
}

export const STORAGE_CARDS: { title: string; key: keyof StorageInfo; detail: string }[] = [
  { title: "Documents", key: "documents", detail: "Research papers, memos, specs" },
  { title: "Notes", key: "notes", detail: "Quick captures, meeting notes" },
  { title: "Chunks", key: "chunks", detail: "Indexed for search" },
  { title: "Tables", key: "spreadsheets", detail: "Data tables, CSV imports" },
  { title: "Conversations", key: "conversations", detail: "Chat history threads" },
];

// What is kept on this machine, in words that hold for this build.
export const STORED_LOCALLY: { label: string; detail: string }[] = [
  { label: "Chat History", detail: "Saved in your local library. Delete sessions from the Session Log." },
  { label: "Notes & Documents", detail: "Saved on this computer. Never uploaded." },
  { label: "AI Model", detail: "Downloaded once. Runs on your hardware." },
  { label: "Network Activity", detail: "Clean HTTP. No cookies, no tracking, no persistent data." },
];
