// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";

import { preloadPageFiles } from "./earlyPage";

const links = () => [...document.head.querySelectorAll("link")].map((l) => [l.rel, l.getAttribute("as"), l.getAttribute("href")]);
afterEach(() => document.head.querySelectorAll("link").forEach((l) => l.remove()));

describe("preloadPageFiles", () => {
  it("fetches the page's scripts as modules and its styles as styles, without running or applying them", () => {
    const listing = JSON.stringify({ notes: ["/assets/NotesPage-a1_B.js", "/assets/NotesPage-x.css"], chat: ["/assets/ChatPage-c.js"] });
    expect(preloadPageFiles("notes", listing)).toEqual(["/assets/NotesPage-a1_B.js", "/assets/NotesPage-x.css"]);
    expect(links()).toEqual([
      ["modulepreload", null, "/assets/NotesPage-a1_B.js"],
      ["preload", "style", "/assets/NotesPage-x.css"],
    ]);
  });

  it.each([
    ["a listing that is not JSON", "{notes:"],
    ["a page the listing does not name", JSON.stringify({ chat: ["/assets/ChatPage-c.js"] })],
    ["a page whose entry is not a list", JSON.stringify({ notes: "/assets/NotesPage-a.js" })],
  ])("%s adds nothing", (_, listing) => {
    expect(preloadPageFiles("notes", listing)).toEqual([]);
    expect(links()).toEqual([]);
  });

  it("takes only files of the build by their path, nothing else the listing holds", () => {
    const listing = JSON.stringify({
      notes: ["https://elsewhere.example/x.js", "javascript:alert(1)", "/assets/../index.html", "/assets/a/b.js", "/assets/x.svg", 7, "/assets/ok-1.js"],
    });
    expect(preloadPageFiles("notes", listing)).toEqual(["/assets/ok-1.js"]);
  });
});
