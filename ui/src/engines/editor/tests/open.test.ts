// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { openStoredContent, type OpenedContent } from "../convert/open";

const json = (s: string) => JSON.parse(s);
const stateOf = (opened: OpenedContent) => {
  if (opened.form === "unreadable") throw new Error(`unreadable: ${opened.why}`);
  return json(opened.state);
};
const nested = (depth: number) => `${"<div>".repeat(depth)}deep${"</div>".repeat(depth)}`;

describe("opening stored content", () => {
  it("opens editor JSON as it is when it already holds a page", () => {
    const stored = '{"root":{"type":"root","version":1,"children":[{"type":"page","version":1,"page":{},"children":[]},{"type":"paragraph","children":[]}]}}';
    expect(openStoredContent(stored)).toEqual({ form: "editor", state: stored, changed: false });
  });

  it.each([
    ["a bare root is repaired and wrapped in a page", '{"type":"root","children":[{"type":"paragraph","children":[]}]}', "repaired"],
    ["HTML is migrated", "<h1>Plan</h1><p>Street<br>City</p>", "migrated"],
    ["Markdown is migrated as its text", "# Title", "migrated"],
    ["a brace that does not parse is migrated as text", "{oops", "migrated"],
    ["editor JSON without pages is wrapped", '{"root":{"type":"root","version":1,"children":[{"type":"paragraph","version":1,"children":[]}]}}', "editor"],
  ])("%s", (_name, stored, form) => {
    const opened = openStoredContent(stored);
    expect(opened.form).toBe(form);
    expect(opened.form !== "unreadable" && opened.changed).toBe(true);
    expect(stateOf(opened).root.children[0].type).toBe("page");
  });

  it("keeps the text of what it migrates", () => {
    for (const text of ["# Title", "{oops"]) {
      expect(stateOf(openStoredContent(text)).root.children[0].children[0].children[0].text).toBe(text);
    }
  });

  it.each([
    ["JSON of another shape", '{"title":"x","cells":{"A1":1}}', "json"],
    ["a JSON list", "[[[1,2],[3]],[]]", "json"],
    ["brackets nested deep", `${"[".repeat(5000)}${"]".repeat(5000)}`, "json"],
    ["HTML nested deeper than the importer reads", nested(400), "depth"],
  ])("does not open %s", (_name, stored, why) => {
    expect(openStoredContent(stored)).toEqual({ form: "unreadable", why });
  });

  it("opens HTML nested within the importer's depth", () => {
    expect(openStoredContent(nested(150)).form).toBe("migrated");
  });

  it("opens blank content as one letter page with one empty paragraph, and says it was empty", () => {
    const opened = openStoredContent("  \n");
    expect(opened.form).toBe("empty");
    const page = stateOf(opened).root.children[0];
    expect(page.page.size).toBe("letter");
    expect(page.children).toHaveLength(1);
    expect(page.children[0]).toMatchObject({ type: "paragraph", direction: "ltr" });
  });

  it("unlinks a stored script link and drops a script picture address, keeping the text", () => {
    const stored = JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "page", version: 1, page: {}, children: [
      { type: "paragraph", children: [{ type: "link", url: "java\tscript:alert(1)", children: [{ type: "text", text: "x" }] }] },
      { type: "image-block", version: 1, payload: { src: "javascript:alert(1)" } },
    ] }] } });
    const opened = openStoredContent(stored);
    expect(opened).toMatchObject({ form: "editor", changed: true });
    const page = stateOf(opened).root.children[0];
    expect(page.children[0].children).toEqual([{ type: "text", text: "x" }]);
    expect(page.children[1].payload.src).toBe("");
  });
});
