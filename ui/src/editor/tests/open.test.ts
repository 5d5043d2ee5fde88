// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { openStoredContent } from "../format/open";

const json = (s: string) => JSON.parse(s);

describe("opening stored content", () => {
  it("opens editor JSON as it is when it already holds a page", () => {
    const stored = '{"root":{"type":"root","version":1,"children":[{"type":"page","version":1,"page":{},"children":[]},{"type":"paragraph","children":[]}]}}';
    expect(openStoredContent(stored)).toEqual({ state: stored, changed: false });
  });

  it("repairs a bare root and wraps it in a page", () => {
    const { state, changed } = openStoredContent('{"type":"root","children":[{"type":"paragraph","children":[]}]}');
    expect(changed).toBe(true);
    expect(json(state).root.children[0].type).toBe("page");
    expect(json(state).root.children[0].children).toEqual([{ type: "paragraph", children: [] }]);
  });

  it.each([
    ["JSON of another shape", '{"title":"x"}', '{"title":"x"}'],
    ["a brace that does not parse", "{oops", "{oops"],
    ["Markdown", "# Title", "# Title"],
  ])("reads %s as HTML text", (_name, stored, text) => {
    const page = json(openStoredContent(stored).state).root.children[0];
    expect(page.children[0].children[0].text).toBe(text);
  });

  it("opens blank content as one letter page with one empty paragraph", () => {
    const page = json(openStoredContent("  \n").state).root.children[0];
    expect(page.page.size).toBe("letter");
    expect(page.children).toHaveLength(1);
    expect(page.children[0].type).toBe("paragraph");
  });

  it("unlinks a stored script link and drops a script picture address, keeping the text", () => {
    const stored = JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "page", version: 1, page: {}, children: [
      { type: "paragraph", children: [{ type: "link", url: "java\tscript:alert(1)", children: [{ type: "text", text: "x" }] }] },
      { type: "image-block", version: 1, payload: { src: "javascript:alert(1)" } },
    ] }] } });
    const { state, changed } = openStoredContent(stored);
    expect(changed).toBe(true);
    const page = json(state).root.children[0];
    expect(page.children[0].children).toEqual([{ type: "text", text: "x" }]);
    expect(page.children[1].payload.src).toBe("");
  });
});
