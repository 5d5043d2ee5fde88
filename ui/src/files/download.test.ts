// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { downloadBlob, safeFileName, type DownloadDeps } from "./download";

describe("safeFileName", () => {
  it.each<[string, string | null, string]>([
    ["plain title", "Quarterly report", "Quarterly report"],
    ["path separators", "a/../b", "a_.._b"],
    ["back slashes", "..\\..\\etc\\passwd", "_.._etc_passwd"],
    ["leading dots", "...hidden", "hidden"],
    ["only dots", "...", "fallback"],
    ["control characters", "line\u0000one\nline\ttwo\u007f\u0085", "lineoneline"+"two"],
    ["surrounding space", "   spaced  ", "spaced"],
    ["empty", "", "fallback"],
    ["absent", null, "fallback"],
    ["only control characters", "\u0001\u0002", "fallback"],
    ["200 characters cut to 120", "x".repeat(200), "x".repeat(120)],
    ["emoji kept whole", "📊 Sales 🇫🇷", "📊 Sales 🇫🇷"],
    ["emoji never split at the cut", "👩‍💻".repeat(130), "👩‍💻".repeat(120)],
  ])("%s", (_name, title, expected) => {
    expect(safeFileName(title, "fallback")).toBe(expected);
  });
});

function fakeDeps(inWindow: boolean) {
  const handlers: Array<(p: object) => void> = [];
  const clicks: Array<{ href: string; download: string; inPage: boolean }> = [];
  const revoked: string[] = [];
  document.body.addEventListener("click", (e) => {
    const a = e.target as HTMLAnchorElement;
    e.preventDefault();
    clicks.push({ href: a.getAttribute("href")!, download: a.download, inPage: a.isConnected });
  });
  const deps: DownloadDeps = {
    doc: document,
    inWindow,
    listen: async (_event, handler) => {
      handlers.push(handler as (p: object) => void);
      return () => void handlers.splice(handlers.indexOf(handler as (p: object) => void), 1);
    },
    createUrl: () => "blob:lumra://localhost/1234",
    revokeUrl: (url) => void revoked.push(url),
    answerTimeoutMs: 5000,
    revokeDelayMs: 1000,
  };
  return { deps, handlers, clicks, revoked };
}

afterEach(() => vi.useRealTimers());

describe("downloadBlob", () => {
  it("in the browser clicks a link with the name, leaves nothing in the page, and lets the address go after a second", async () => {
    vi.useFakeTimers();
    const { deps, clicks, revoked } = fakeDeps(false);
    await expect(downloadBlob(new Blob(["a"]), "report.md", deps)).resolves.toEqual({ saved: null });
    expect(clicks).toEqual([{ href: "blob:lumra://localhost/1234", download: "report.md", inPage: true }]);
    expect(document.querySelectorAll("a")).toHaveLength(0);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1000);
    expect(revoked).toEqual(["blob:lumra://localhost/1234"]);
  });

  it.each<[string, object, object]>([
    ["saved", { url: "blob:lumra://localhost/1234", saved: true, file_name: "report (1).md", path: "/home/u/Downloads/report (1).md", error: null },
      { saved: true, fileName: "report (1).md", path: "/home/u/Downloads/report (1).md" }],
    ["not saved", { url: "blob:lumra://localhost/1234", saved: false, file_name: null, path: null, error: "Could not create the download folder" },
      { saved: false, error: "Could not create the download folder" }],
  ])("in the window answers what the shell reported: %s", async (_name, payload, expected) => {
    const { deps, handlers, revoked } = fakeDeps(true);
    const result = downloadBlob(new Blob(["a"]), "report.md", deps);
    await Promise.resolve();
    handlers.forEach((h) => h({ url: "blob:lumra://localhost/other", saved: true }));
    handlers.forEach((h) => h(payload));
    await expect(result).resolves.toEqual(expected);
    expect(handlers).toHaveLength(0);
    expect(revoked).toEqual(["blob:lumra://localhost/1234"]);
  });

  it("in the window without an answer the outcome is unknown after the wait", async () => {
    vi.useFakeTimers();
    const { deps } = fakeDeps(true);
    const result = downloadBlob(new Blob(["a"]), "x.csv", deps);
    await vi.advanceTimersByTimeAsync(5000);
    await expect(result).resolves.toEqual({ saved: null });
  });
});
