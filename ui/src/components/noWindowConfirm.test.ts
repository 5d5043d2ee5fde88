// In the desktop window `confirm` answers a promise, so `if (confirm(…))`
// is always true and a delete would never wait for the user: pages ask
// with ConfirmDialog instead. This keeps the native one out of the code.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const root = new URL("..", import.meta.url).pathname;

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

const NATIVE_DIALOG = /(?:\b(?:window|globalThis|self)\s*\.\s*(?:confirm|alert|prompt)\b)|(?<![\w.$])(?:confirm|alert|prompt)\s*\(/;

describe("native dialogs", () => {
  it("the pattern finds the forms a page would write", () => {
    for (const line of ["if (window.confirm('x'))", "if (confirm(`Delete?`))", "globalThis.confirm", "alert('x')"]) expect(line).toMatch(NATIVE_DIALOG);
    for (const line of ["onConfirm()", "props.onConfirm(x)", "confirmLabel", "<ConfirmDialog"]) expect(line).not.toMatch(NATIVE_DIALOG);
  });

  it("no source file of the interface calls confirm, alert or prompt", () => {
    const offenders = sources(root).filter((file) => NATIVE_DIALOG.test(readFileSync(file, "utf8")));
    expect(offenders).toEqual([]);
  });
});
