// @vitest-environment jsdom
import { render, screen } from "@testing-library/react";
import { lazy, Suspense } from "react";
import { matchRoutes } from "react-router";
import { describe, expect, it, vi } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { ErrorBoundary } from "./ErrorBoundary";
import { pageForPath, type PathEntry } from "./pagePaths";
import { PAGES } from "./pages";
import { ROUTES } from "./routes";

// The page the router itself reaches for `pathname`, following the redirects.
function routerPage(pathname: string): string | null {
  let path = pathname;
  for (let hop = 0; hop < 5; hop++) {
    const match = matchRoutes(ROUTES, path)?.at(-1);
    if (!match) return null;
    const entry = match.route.handle as PathEntry;
    if ("page" in entry) return entry.page;
    path = typeof entry.redirect === "function" ? entry.redirect(match.params as Record<string, string>) : entry.redirect;
  }
  return null;
}

describe("pageForPath", () => {
  it.each([
    ["/", "chat"],
    ["/index.html", "chat"],
    ["/chat", "chat"],
    ["/Chat/", "chat"],
    ["/assistant", "chat"],
    ["/projects", "projects"],
    ["/documents", "documents"],
    ["/documents/doc%201", "editor"],
    ["/documents/a/b", "chat"],
    ["/editor/e1", "editor"],
    ["/editor/", "chat"],
    ["/tables", "tables"],
    ["/elements", "tables"],
    ["/diagrams", "diagrams"],
    ["/diagrams/d9", "diagrams"],
    ["/presentations", "documents"],
    ["/presentations/abc/slides", "documents"],
    ["/notes", "notes"],
    ["/notes//", "notes"],
    ["/settings", "settings"],
    ["/library", "library"],
    ["/library/x", "chat"],
    ["/no/such/page", "chat"],
    ["//chat", "chat"],
    ["/editor/%E0%A4%A", "editor"],
    ["/editor/a.b(c)", "editor"],
  ])("%s shows the %s page, as the router has it", (path, page) => {
    expect(pageForPath(path)).toBe(page);
    expect(routerPage(path)).toBe(page);
  });
});

describe("page modules", () => {
  it("asking twice for the Tables page's code asks once for its list", async () => {
    const bridge = testBridge();
    bridge.on("get_spreadsheets", () => []);
    const first = PAGES.tables();
    const second = PAGES.tables();
    expect(bridge.callsOf("get_spreadsheets")).toHaveLength(1);
    // The file must not end while the page's code is still being fetched.
    await Promise.all([first, second]);
  });

  it("a page whose code failed to load early shows the error where the page would be", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let loads = 0;
    const failing = (() => {
      let loading: Promise<never> | null = null;
      return () => (loading ??= (loads++, Promise.reject(new Error("chunk gone"))));
    })();
    await expect(failing()).rejects.toThrow("chunk gone");
    const Page = lazy(failing);
    render(
      <ErrorBoundary>
        <Suspense fallback={null}>
          <Page />
        </Suspense>
      </ErrorBoundary>,
    );
    expect((await screen.findByRole("alert")).textContent).toContain("Error: chunk gone");
    expect(loads).toBe(1);
  });
});
