// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { CANNOT_OPEN, classifyLoad, countParts, MAX_OPEN_BYTES, MAX_OPEN_PARTS } from "../loadClassification";
import { sizeText } from "../loadClassification";

const pageDoc = (children: unknown[]) => JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "page", version: 1, page: {}, children }] } });
const text = (t: string) => ({ type: "text", version: 1, text: t, format: 0, mode: "normal", style: "", detail: 0 });
const para = (t: string) => ({ type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children: [text(t)] });

describe("what the Editor page does with a stored document", () => {
  it.each([
    ["editor JSON as stored", pageDoc([para("Kept")]), "editor", false],
    ["editor JSON with an unsafe link, cleaned once", pageDoc([{ type: "paragraph", version: 1, children: [{ type: "link", version: 1, url: "javascript:x", children: [text("l")] }] }]), "editor", true],
    ["a bare root, written back wrapped", JSON.stringify({ type: "root", version: 1, children: [para("Bare")] }), "repaired", true],
    ["HTML, written back converted", "<h1>Plan</h1>", "migrated", true],
    ["plain text, written back converted", "Dear reader", "migrated", true],
    ["an empty document, written at its first change only", "", "empty", false],
    ["a blank document", " \n\t", "empty", false],
  ])("%s", (_name, content, form, writeBack) => {
    expect(classifyLoad(content)).toMatchObject({ view: "edit", form, writeBack });
  });

  it.each([
    ["JSON of another shape", '{"cells":{"A1":"1"}}', "It holds data of another kind, not a document."],
    ["HTML nested past the importer's depth", `${"<b>".repeat(300)}x`, "Its markup nests deeper than the editor reads."],
    ["a block type this editor does not know", JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "hologram-block", version: 1 }] } }), null],
  ])("shows %s read-only", (_name, content, detail) => {
    expect(classifyLoad(content)).toMatchObject({ view: "read-only", message: CANNOT_OPEN, detail });
  });

  it("shows a document past the size bound read-only, naming its size and the bound, without reading it", () => {
    const big = `{"root":${"x".repeat(MAX_OPEN_BYTES)}`;
    const loaded = classifyLoad(big);
    expect(loaded).toEqual({
      view: "read-only",
      message: CANNOT_OPEN,
      detail: `It is ${sizeText(big.length)}; the editor opens documents of up to ${sizeText(MAX_OPEN_BYTES)}.`,
      sizeBytes: big.length,
    });
  });

  it("counts the bound in bytes: text of many-byte characters is larger than its length", () => {
    const wide = "é".repeat(Math.ceil(MAX_OPEN_BYTES / 2) + 10);
    expect(wide.length).toBeLessThan(MAX_OPEN_BYTES);
    expect(classifyLoad(wide)).toMatchObject({ view: "read-only", sizeBytes: wide.length * 2 });
  });

  it.each([
    ["editor JSON", () => pageDoc(Array.from({ length: MAX_OPEN_PARTS }, (_, i) => text(`t${i}`)))],
    ["HTML", () => "<p>x</p>".repeat(MAX_OPEN_PARTS + 1)],
  ])("shows %s of more parts than the editor opens read-only, naming them", (_name, make) => {
    const loaded = classifyLoad(make());
    expect(loaded).toMatchObject({ view: "read-only", message: CANNOT_OPEN });
    expect(loaded.view === "read-only" && loaded.detail).toMatch(/ in more than 20,000 parts \(paragraphs, headings, list items, runs of text\); the editor opens documents of up to 20,000\.$/);
  });

  it.each([
    ["editor JSON nodes, spaced or not", '{"root":{"type":"root","children":[{"type" : "paragraph"}]}}', 2],
    ["HTML start tags", "<h1>a</h1><p>b<br><b>c</b></p> 1 < 2", 4],
    ["plain text", "no parts at all", 0],
  ])("counts the parts of %s", (_name, stored, parts) => {
    expect(countParts(stored)).toBe(parts);
  });

  it.each([
    [512, "512 B"],
    [2048, "2.0 KB"],
    [20 * 1024 * 1024, "20.0 MB"],
  ])("names %d bytes as %s", (bytes, shown) => {
    expect(sizeText(bytes)).toBe(shown);
  });
});
