// The side panels the top bar opens, by id, with their titles.
export type PanelId = "insert" | "format" | "page" | "find" | "outline";

export const PANEL_TITLES: Record<PanelId, string> = {
  insert: "Insert",
  format: "Format",
  page: "Page",
  find: "Find",
  outline: "Outline",
};

/** The top bar's panel buttons in their order, with their labels. */
export const PANEL_BUTTONS: { id: Exclude<PanelId, "find">; label: string }[] = [
  { id: "insert", label: "Insert blocks" },
  { id: "format", label: "Format" },
  { id: "page", label: "Page settings" },
  { id: "outline", label: "Outline" },
];

export const panelElementId = (id: PanelId) => `lumrae-panel-${id}`;
