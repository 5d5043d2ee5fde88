// The interface's paths as data: the page each one shows, or where it
// redirects. routes.tsx turns the table into the router's routes (with the
// page modules of pages.ts); the entry page's first module reads it to ask
// for the page's code while the rest of the interface is still loading, so
// it imports nothing. A page's route is one line here.

export type PageKey = "chat" | "projects" | "documents" | "editor" | "tables" | "diagrams" | "notes" | "settings" | "library";

export type PathEntry =
  | { path: string; page: PageKey }
  // A redirect replaces the current history entry.
  | { path: string; redirect: string | ((params: Record<string, string>) => string) };

export const PATHS: PathEntry[] = [
  { path: "/chat", page: "chat" },
  { path: "/assistant", redirect: "/chat" },
  { path: "/projects", page: "projects" },
  { path: "/documents", page: "documents" },
  { path: "/documents/:id", redirect: ({ id }) => `/editor/${encodeURIComponent(id)}` },
  { path: "/editor/:docId", page: "editor" },
  { path: "/tables", page: "tables" },
  { path: "/elements", page: "tables" },
  { path: "/diagrams", page: "diagrams" },
  { path: "/diagrams/:id", page: "diagrams" },
  { path: "/presentations/*", redirect: "/documents" },
  { path: "/notes", page: "notes" },
  { path: "/settings", page: "settings" },
  { path: "/library", page: "library" },
  { path: "*", redirect: "/chat" },
];

// The router's matching, as far as these paths use it: case-insensitive,
// trailing slashes ignored, ":name" for one segment, a final "*" for the
// rest, and the most specific pattern first (static segments over named
// ones over "*").
interface Pattern {
  entry: PathEntry;
  regex: RegExp;
  names: string[];
  score: number;
}

function compile(entry: PathEntry): Pattern {
  const names: string[] = [];
  const splat = entry.path.endsWith("*");
  const body = entry.path
    .replace(/\/*\*?$/, "")
    .replace(/^\/*/, "/")
    .replace(/[\\.*+^${}|()[\]]/g, "\\$&")
    .replace(/\/:([\w-]+)/g, (_, name: string) => {
      names.push(name);
      return "/([^\\/]+)";
    });
  const source = splat ? (body === "/" ? "^(?:\\/(.*))?\\/*$" : `^${body}(?:\\/(.+)|\\/*)$`) : `^${body}\\/*$`;
  if (splat) names.push("*");
  const segments = entry.path.split("/");
  let score = segments.length + (splat ? -2 : 0);
  for (const s of segments) score += s === "*" ? 0 : s.startsWith(":") ? 3 : s === "" ? 1 : 10;
  return { entry, regex: new RegExp(source, "i"), names, score };
}

const PATTERNS = PATHS.map(compile).sort((a, b) => b.score - a.score);

function decode(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

// Redirects lead to pages in one step today; the cap only stops a loop.
const MAX_REDIRECTS = 4;

/** The page that `pathname` shows after its redirects, or null. */
export function pageForPath(pathname: string): PageKey | null {
  let path = pathname;
  for (let hop = 0; hop <= MAX_REDIRECTS; hop++) {
    let found: { entry: PathEntry; params: Record<string, string> } | null = null;
    for (const p of PATTERNS) {
      const m = p.regex.exec(path);
      if (!m) continue;
      found = { entry: p.entry, params: Object.fromEntries(p.names.map((n, i) => [n, decode(m[i + 1] ?? "")])) };
      break;
    }
    if (!found) return null;
    if ("page" in found.entry) return found.entry.page;
    const { redirect } = found.entry;
    path = typeof redirect === "function" ? redirect(found.params) : redirect;
  }
  return null;
}
