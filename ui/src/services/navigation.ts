// Where the sidebar leads and how the current path reads in the shell.

export interface NavItem {
  path: string;
  label: string;
  dividerBefore: boolean;
}

export const NAV_ITEMS: NavItem[] = [
  { path: "/chat", label: "Assistant", dividerBefore: false },
  { path: "/projects", label: "Projects", dividerBefore: false },
  { path: "/documents", label: "Documents", dividerBefore: true },
  { path: "/tables", label: "Tables", dividerBefore: false },
  { path: "/diagrams", label: "Diagrams", dividerBefore: false },
  { path: "/notes", label: "Notes", dividerBefore: true },
];

// Pages that a click on their already shown item returns to their first view.
export const RESETTABLE_PATHS = new Set(["/notes", "/tables", "/diagrams"]);

export function isNavActive(itemPath: string, pathname: string): boolean {
  return pathname === itemPath || pathname.startsWith(`${itemPath}/`);
}

const TITLES: [string[], string][] = [
  [["/chat"], "Assistant"],
  [["/projects"], "Projects"],
  [["/documents"], "Documents"],
  [["/editor"], "Editor"],
  [["/elements", "/tables"], "Tables"],
  [["/diagrams"], "Diagrams"],
  [["/notes"], "Notes"],
  [["/settings"], "Settings"],
  [["/library"], "Library"],
];

export function pageTitle(pathname: string): string {
  for (const [prefixes, title] of TITLES) if (prefixes.some((p) => pathname.startsWith(p))) return title;
  return "Chat";
}

export const OPEN_QUICK_NOTE = "lumra:open-quick-note";
export const OPEN_SESSION_LOG = "lumra:open-session-log";
export const OPEN_RESEARCH_HISTORY = "lumra:open-research-history";

// A page that must finish something before the user leaves it (the
// editor's write of the open document) registers it here; the sidebar and
// full navigations wait for it, within a bound, so a backend that does not
// answer does not hold the user.
export const LEAVE_WAIT_MS = 5000;
let leaveWait: (() => Promise<unknown>) | null = null;

export function registerLeaveWait(wait: () => Promise<unknown>): () => void {
  leaveWait = wait;
  return () => {
    if (leaveWait === wait) leaveWait = null;
  };
}

export const hasLeaveWait = () => leaveWait !== null;

export async function waitBeforeLeaving(ms: number = LEAVE_WAIT_MS): Promise<void> {
  const wait = leaveWait;
  if (!wait) return;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, ms);
  });
  try {
    await Promise.race([wait().then(() => undefined, () => undefined), limit]);
  } finally {
    clearTimeout(timer);
  }
}

/** Runs `go` at once, or after the registered wait when a page has one. */
export function leaveThen(go: () => void): void {
  if (!hasLeaveWait()) return go();
  void waitBeforeLeaving().then(go);
}
