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
