import { describe, expect, it } from "vitest";

import { hasModKey, keyHint, onMac } from "./keyHint";

describe("key hints", () => {
  it.each<[string, boolean, string]>([
    ["Mod+B", false, "Ctrl+B"],
    ["Mod+B", true, "⌘B"],
    ["Mod+Shift+Z", false, "Ctrl+Shift+Z"],
    ["Mod+Shift+Z", true, "⌘⇧Z"],
    ["Alt+F10", false, "Alt+F10"],
    ["Alt+F10", true, "⌥F10"],
    ["Mod+=", false, "Ctrl+="],
  ])("%s on mac=%s reads %s", (keys, mac, shown) => {
    expect(keyHint(keys, mac)).toBe(shown);
  });

  it("takes the command key of the platform", () => {
    expect(hasModKey({ metaKey: true, ctrlKey: false }, true)).toBe(true);
    expect(hasModKey({ metaKey: false, ctrlKey: true }, true)).toBe(false);
    expect(hasModKey({ metaKey: false, ctrlKey: true }, false)).toBe(true);
    expect(hasModKey({ metaKey: true, ctrlKey: false }, false)).toBe(false);
    expect(onMac("MacIntel")).toBe(true);
    expect(onMac("Linux x86_64")).toBe(false);
  });
});
