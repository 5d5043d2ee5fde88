import { describe, expect, it, vi } from "vitest";
import { createWorkbook, type Sheet } from "../engines/sheets";
import { actionButton, actionForKey, actionLabel, studioAction, STUDIO_ACTIONS, type ActionContext } from "./actions";

const press = (key: string, mods: { ctrl?: boolean; meta?: boolean; shift?: boolean } = {}) => ({
  key,
  ctrlKey: Boolean(mods.ctrl),
  metaKey: Boolean(mods.meta),
  shiftKey: Boolean(mods.shift),
});

describe("studio action keys", () => {
  it.each([
    ["grid", press("c", { ctrl: true }), "copy"],
    ["grid", press("C", { meta: true }), "copy"],
    ["grid", press("x", { ctrl: true }), "cut"],
    ["grid", press("v", { meta: true }), "paste"],
    ["grid", press("c"), null],
    ["grid", press("z", { ctrl: true }), null],
    ["window", press("f", { ctrl: true }), "find"],
    ["window", press("z", { ctrl: true }), "undo"],
    ["window", press("Z", { ctrl: true, shift: true }), "redo"],
    ["window", press("y", { meta: true }), "redo"],
    ["window", press("m", { ctrl: true }), "merge"],
    ["window", press("m"), null],
    ["window", press("c", { ctrl: true }), null],
  ] as const)("%s hears %o as %s", (scope, e, name) => {
    expect(actionForKey(scope, e)?.name ?? null).toBe(name);
  });

  it("gives every key one action in its scope", () => {
    for (const scope of ["grid", "window"] as const) {
      for (const letter of "abcdefghijklmnopqrstuvwxyz") {
        for (const shift of [false, true]) {
          const e = press(letter, { ctrl: true, shift });
          expect(STUDIO_ACTIONS.filter((a) => a.scope === scope && a.keyTest?.(e)).length).toBeLessThanOrEqual(1);
        }
      }
    }
  });
});

describe("studio action table", () => {
  it("labels every context-menu entry, each differently", () => {
    const menu = ["insertColumn", "deleteColumn", "clearColumn", "insertRow", "deleteRow", "clearRow", "merge", "note", "clearContents"] as const;
    const labels = menu.map((name) => actionLabel(name));
    expect(labels).toEqual(["Insert column", "Delete column", "Clear column", "Insert row", "Delete row", "Clear row", "Merge / unmerge", "Add / edit note", "Clear contents"]);
    expect(new Set(STUDIO_ACTIONS.map((a) => a.name)).size).toBe(STUDIO_ACTIONS.length);
  });

  it("titles each toolbar button with the key its action hears", () => {
    expect(actionButton("merge")).toEqual({ label: "Merge cells", title: "Merge cells (Ctrl+M)" });
    for (const action of STUDIO_ACTIONS.filter((a) => a.button)) {
      const letter = /^Ctrl\+(\w)$/.exec(action.button!.keys)?.[1];
      expect(letter, action.name).toBeDefined();
      expect(actionForKey(action.scope!, press(letter!.toLowerCase(), { ctrl: true }))?.name).toBe(action.name);
    }
  });

  it("runs menu entries on the line they were opened on and cut on the selection", () => {
    let sheet: Sheet = { ...createWorkbook().sheets[0], cells: { A1: { raw: "1" }, B1: { raw: "2" }, A2: { raw: "3" } } };
    const ctx: ActionContext = {
      rect: { c0: 0, r0: 0, c1: 0, r1: 1 },
      copy: vi.fn(),
      paste: vi.fn(async () => {}),
      changeSheet: (edit) => {
        sheet = edit(sheet);
      },
      changeLines: vi.fn(),
      toggleMerge: vi.fn(),
      openFind: vi.fn(),
      undo: vi.fn(),
      redo: vi.fn(),
    };
    studioAction("deleteRow").perform(ctx, { kind: "deleteRow", index: 4 });
    expect(ctx.changeLines).toHaveBeenCalledWith("row", "delete", 4);
    studioAction("clearColumn").perform(ctx, { kind: "clearColumn", index: 1 });
    expect(sheet.cells.B1).toBeUndefined();
    studioAction("cut").perform(ctx);
    expect(ctx.copy).toHaveBeenCalledOnce();
    expect([sheet.cells.A1?.raw, sheet.cells.A2?.raw]).toEqual(["", ""]);
  });
});
