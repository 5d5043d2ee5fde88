// @vitest-environment jsdom
// The entry page: its boot order and the first-paint theme script.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";

// Tests run from the ui/ folder.
const html = readFileSync(resolve(process.cwd(), "index.html"), "utf8");
const page = new DOMParser().parseFromString(html, "text/html");
const themeScript = [...page.querySelectorAll("script")].find((s) => !s.src && !s.type)!.textContent!;

function runThemeScript(storage: Pick<Storage, "getItem">): string | null {
  const root = document.createElement("html");
  root.setAttribute("data-theme", "light");
  const fakeDocument = { documentElement: root };
  new Function("document", "localStorage", themeScript)(fakeDocument, storage);
  return root.getAttribute("data-theme");
}

describe("entry page", () => {
  it("boots in the fixed order", () => {
    expect(page.documentElement.getAttribute("lang")).toBe("en");
    expect(page.documentElement.getAttribute("data-theme")).toBe("light");
    const head = [...page.head.children].map((el) => {
      if (el.tagName === "META") return el.hasAttribute("charset") ? "charset" : `meta:${el.getAttribute("name")}`;
      if (el.tagName === "LINK") return `link:${el.getAttribute("rel")}:${el.getAttribute("href")}:${el.getAttribute("type")}`;
      if (el.tagName === "SCRIPT") return el.getAttribute("type") === "module" ? "module" : "inline";
      return el.tagName.toLowerCase();
    });
    expect(head).toEqual(["charset", "link:icon:/favicon.svg:image/svg+xml", "meta:viewport", "title", "inline", "module"]);
    expect(page.title).toBe("LUMRA AI");
    expect(page.querySelector('meta[name="viewport"]')!.getAttribute("content")).toBe("width=device-width, initial-scale=1.0");
    expect(page.body.innerHTML.trim()).toBe('<div id="root"></div>');
  });

  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["Dark", "light"],
    ["sepia", "light"],
    [null, "light"],
  ])("stored theme %j gives %s", (stored, theme) => {
    expect(runThemeScript({ getItem: () => stored })).toBe(theme);
  });

  it("falls back to light when local storage throws", () => {
    const throwing = {
      getItem: () => {
        throw new Error("denied");
      },
    };
    expect(runThemeScript(throwing)).toBe("light");
  });
});
