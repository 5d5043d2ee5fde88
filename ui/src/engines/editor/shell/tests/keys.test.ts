import { describe, expect, it } from "vitest";

import { editorHints } from "../hints";
import { editorKeyAction } from "../useEditorKeys";

const press = (key: string, mods: { ctrl?: boolean; meta?: boolean; alt?: boolean } = {}) => ({
  key,
  ctrlKey: mods.ctrl ?? false,
  metaKey: mods.meta ?? false,
  altKey: mods.alt ?? false,
});

describe("the editor's keys", () => {
  it.each([
    ["Ctrl+F on Linux", press("f", { ctrl: true }), false, "toggleFind"],
    ["Ctrl+Shift+F on Linux", press("F", { ctrl: true }), false, "toggleFind"],
    ["⌘F on macOS", press("f", { meta: true }), true, "toggleFind"],
    ["Ctrl+= on Linux", press("=", { ctrl: true }), false, "zoomIn"],
    ["Ctrl++ on Linux", press("+", { ctrl: true }), false, "zoomIn"],
    ["⌘- on macOS", press("-", { meta: true }), true, "zoomOut"],
    ["Ctrl+0 on Linux", press("0", { ctrl: true }), false, "resetZoom"],
    ["F alone", press("f"), false, null],
    ["Ctrl+F on macOS (⌘ is the command key there)", press("f", { ctrl: true }), true, null],
    ["⌘F on Linux", press("f", { meta: true }), false, null],
    ["Ctrl+Alt+0", press("0", { ctrl: true, alt: true }), false, null],
    ["Ctrl+B, the editor's own", press("b", { ctrl: true }), false, null],
  ])("%s", (_name, event, mac, action) => {
    expect(editorKeyAction(event, mac)).toBe(action);
  });

  it.each([
    [false, { undo: "Ctrl+Z", redo: "Ctrl+Shift+Z", zoomOut: "Ctrl+−", zoomIn: "Ctrl++", find: "Ctrl+F" }],
    [true, { undo: "⌘Z", redo: "⌘⇧Z", zoomOut: "⌘−", zoomIn: "⌘+", find: "⌘F" }],
  ])("shows the hints for macOS %s", (mac, hints) => {
    expect(editorHints(mac)).toEqual(hints);
  });
});
