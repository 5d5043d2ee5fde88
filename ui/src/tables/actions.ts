// The studio's actions in one table: what each does, the key that runs it
// and the labels its menu entry and toolbar button show. The grid's key
// handler, the window's shortcuts, the grid's context menu and the toolbar
// all read this table, so a key, its menu entry and its button cannot drift
// apart.
import type { CellRef, Sheet } from "../engines/sheets";
import { clearColumn, clearRow, rectKeys, removeCells, writeRaws, type Rect } from "./model";

/** A context-menu entry: the action's name and the line or cell it was opened on. */
export type GridMenuAction =
  | { kind: "insertColumn" | "deleteColumn" | "clearColumn"; index: number }
  | { kind: "insertRow" | "deleteRow" | "clearRow"; index: number }
  | { kind: "merge" | "clearContents" }
  | { kind: "note"; ref: CellRef };

export type ActionName = GridMenuAction["kind"] | "copy" | "cut" | "paste" | "find" | "undo" | "redo";

/** What an action works on: the studio's state and the few edits every action is built from. */
export interface ActionContext {
  rect: Rect | null;
  copy(): void;
  paste(): Promise<void>;
  changeSheet(edit: (sheet: Sheet) => Sheet): void;
  changeLines(axis: "row" | "col", kind: "insert" | "delete", index: number): void;
  toggleMerge(): void;
  openFind(): void;
  undo(): void;
  redo(): void;
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export interface StudioAction {
  name: ActionName;
  /** The menu entry's text; none for actions only a key runs. */
  label?: string;
  /** The toolbar button's name and the key its title names, for actions the toolbar shows. */
  button?: { label: string; keys: string };
  /**
   * Where the key is heard: in the grid (a cell selected, none being edited),
   * or on the window while the studio is shown.
   */
  scope?: "grid" | "window";
  keyTest?(e: KeyPress): boolean;
  /** The window's key also runs while a cell is being edited. */
  whileEditing?: boolean;
  /** The window's key also runs in a text field outside the grid (else the field keeps its own). */
  inFields?: boolean;
  perform(ctx: ActionContext, menu?: GridMenuAction): void;
}

const withMod = (letter: string) => (e: KeyPress) => (e.ctrlKey || e.metaKey) && e.key.toLowerCase() === letter;

const clearRect = (ctx: ActionContext) => {
  const rect = ctx.rect;
  if (rect) ctx.changeSheet((s) => writeRaws(s, Object.fromEntries(rectKeys(rect).map((k) => [k, ""]))));
};

const lines = (axis: "row" | "col", kind: "insert" | "delete") => (ctx: ActionContext, menu?: GridMenuAction) => {
  if (menu && "index" in menu) ctx.changeLines(axis, kind, menu.index);
};

export const STUDIO_ACTIONS: readonly StudioAction[] = [
  { name: "copy", scope: "grid", keyTest: withMod("c"), perform: (ctx) => ctx.copy() },
  {
    name: "cut",
    scope: "grid",
    keyTest: withMod("x"),
    perform: (ctx) => {
      ctx.copy();
      clearRect(ctx);
    },
  },
  { name: "paste", scope: "grid", keyTest: withMod("v"), perform: (ctx) => void ctx.paste() },
  { name: "find", scope: "window", keyTest: withMod("f"), whileEditing: true, inFields: true, perform: (ctx) => ctx.openFind() },
  { name: "undo", scope: "window", keyTest: (e) => withMod("z")(e) && !e.shiftKey, perform: (ctx) => ctx.undo() },
  { name: "redo", scope: "window", keyTest: (e) => (withMod("z")(e) && e.shiftKey) || withMod("y")(e), perform: (ctx) => ctx.redo() },
  {
    name: "merge",
    label: "Merge / unmerge",
    button: { label: "Merge cells", keys: "Ctrl+M" },
    scope: "window",
    keyTest: withMod("m"),
    inFields: true,
    perform: (ctx) => ctx.toggleMerge(),
  },
  { name: "insertColumn", label: "Insert column", perform: lines("col", "insert") },
  { name: "deleteColumn", label: "Delete column", perform: lines("col", "delete") },
  {
    name: "clearColumn",
    label: "Clear column",
    perform: (ctx, menu) => {
      if (menu && "index" in menu) ctx.changeSheet((s) => clearColumn(s, menu.index));
    },
  },
  { name: "insertRow", label: "Insert row", perform: lines("row", "insert") },
  { name: "deleteRow", label: "Delete row", perform: lines("row", "delete") },
  {
    name: "clearRow",
    label: "Clear row",
    perform: (ctx, menu) => {
      if (menu && "index" in menu) ctx.changeSheet((s) => clearRow(s, menu.index));
    },
  },
  // The grid opens the note's popover itself: it knows where the menu was.
  { name: "note", label: "Add / edit note", perform: () => {} },
  {
    name: "clearContents",
    label: "Clear contents",
    perform: (ctx) => {
      const rect = ctx.rect;
      if (rect) ctx.changeSheet((s) => removeCells(s, rectKeys(rect)));
    },
  },
];

const byName = new Map(STUDIO_ACTIONS.map((a) => [a.name, a]));

export function studioAction(name: ActionName): StudioAction {
  const action = byName.get(name);
  if (!action) throw new Error(`No studio action named ${name}`);
  return action;
}

/** The menu entry's text of an action. */
export function actionLabel(name: ActionName): string {
  return studioAction(name).label ?? name;
}

/** A toolbar button's accessible name and its title, which names the key. */
export function actionButton(name: ActionName): { label: string; title: string } {
  const button = studioAction(name).button;
  if (!button) throw new Error(`The studio action ${name} has no toolbar button`);
  return { label: button.label, title: `${button.label} (${button.keys})` };
}

/** The action a key press runs where it was heard, if any. */
export function actionForKey(scope: "grid" | "window", e: KeyPress): StudioAction | null {
  return STUDIO_ACTIONS.find((a) => a.scope === scope && a.keyTest?.(e)) ?? null;
}
