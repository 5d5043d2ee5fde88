// @vitest-environment jsdom
// The frame the entry page draws before its scripts run: it is the shell's
// own sidebar, and the interface takes it over in one step, the routed
// page drawn in the same render.
import { act, waitFor } from "@testing-library/react";
import type { Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { FRAME_ATTRIBUTE, frameMarkup } from "./frameMarkup";
import { mountInterface } from "./mount";
import { PAGES } from "../shell/pages";

const frameOf = (root: ParentNode, mode: string) => root.querySelector<HTMLElement>(`[${FRAME_ATTRIBUTE}="${mode}"]`);
const liveSidebar = (root: HTMLElement) => root.querySelector<HTMLElement>(`.shell:not([${FRAME_ATTRIBUTE}]) > .shell-sidebar`);

let mounted: Root | null = null;
let container: HTMLElement;

// In the application the entry page has fetched the page's files before the
// scripts run; here the test runner's first transform of them can take longer
// than the mount waits on a busy machine, so they are loaded beforehand.
beforeAll(async () => {
  testBridge().on("get_projects", () => []);
  await PAGES.library();
}, 60_000);

beforeEach(() => {
  testBridge().on("get_projects", () => []);
  container = document.createElement("div");
  container.id = "root";
  container.innerHTML = frameMarkup();
  document.body.appendChild(container);
});

afterEach(() => {
  act(() => mounted?.unmount());
  mounted = null;
  container.remove();
  document.documentElement.removeAttribute("data-theme");
});

describe("the entry page's frame", () => {
  it("holds one copy per theme, inert and out of the accessibility tree, with no item marked current", () => {
    for (const [mode, toggleIcon] of [
      ["light", "lucide-moon"],
      ["dark", "lucide-sun"],
    ]) {
      const frame = frameOf(container, mode)!;
      expect(frame.hasAttribute("inert")).toBe(true);
      expect(frame.getAttribute("aria-hidden")).toBe("true");
      expect(frame.querySelectorAll("button")).toHaveLength(8);
      expect(frame.querySelector("[aria-current]")).toBeNull();
      expect(frame.querySelector('button[aria-label="Toggle theme"] svg')!.classList.contains(toggleIcon)).toBe(true);
    }
    // The rule that shows one copy names both.
    const rule = container.querySelector("style")!.textContent!;
    expect(rule).toContain(`[${FRAME_ATTRIBUTE}="light"]`);
    expect(rule).toContain(`[${FRAME_ATTRIBUTE}="dark"]`);
  });

  it.each(["light", "dark"])(
    "in the %s theme is replaced by the interface in the render that draws the shell and the page, with the same sidebar",
    async (mode) => {
      vi.spyOn(console, "error").mockImplementation(() => {});
      localStorage.setItem("lumra_theme", mode);
      document.documentElement.setAttribute("data-theme", mode);
      // Library has no sidebar item: nothing is marked current, as in the frame.
      window.history.replaceState(null, "", "/library");
      const drawn = frameOf(container, mode)!.querySelector(".shell-sidebar")!.outerHTML;

      // Each change to the root as the interface makes it, seen at once (a
      // paint can only come between two of them).
      const steps: { frame: boolean; live: boolean; page: boolean }[] = [];
      const observer = new MutationObserver(() =>
        steps.push({
          frame: frameOf(container, mode) !== null,
          live: liveSidebar(container) !== null,
          page: container.querySelector("main.shell-content .lib-page") !== null,
        }),
      );
      observer.observe(container, { childList: true, subtree: true });
      // Outside act(), so that each render commits in a task of its own, as in the page.
      mounted = await mountInterface(container);
      await waitFor(() => expect(liveSidebar(container)).not.toBeNull());
      observer.disconnect();

      // The frame never leaves before the live sidebar and the page are there.
      expect(steps.find((s) => !s.frame)).toEqual({ frame: false, live: true, page: true });
      expect(container.querySelector("style")).toBeNull();
      expect(liveSidebar(container)!.outerHTML).toBe(drawn);
    },
  );
});
