// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { exportSourceOf, headerFooterOf, orientationOfHtml, orientationOfJson } from "../exportOptions";

const text = (t: string) => ({ type: "text", version: 1, text: t, format: 0, mode: "normal", style: "", detail: 0 });
const para = (t: string) => ({ type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children: [text(t)] });
const docOf = (...children: unknown[]) => JSON.stringify({ root: { type: "root", version: 1, children } });
const page = (settings: Record<string, unknown>, t = "x") => ({ type: "page", version: 1, page: settings, children: [para(t)] });

describe("what an export is made from", () => {
  it.each([
    ["a landscape first page", docOf(page({ orientation: "landscape" }), page({ orientation: "portrait" })), "landscape"],
    ["a portrait first page before a landscape one", docOf(page({ orientation: "portrait" }), page({ orientation: "landscape" })), "portrait"],
    ["a page without settings", docOf(page({})), "portrait"],
    ["a block before the first page", docOf(para("lead"), page({ orientation: "landscape" })), "landscape"],
    ["no pages", docOf(para("x")), "portrait"],
    ["text that does not parse", "{oops", "portrait"],
    ["nothing", null, "portrait"],
  ])("reads the orientation of %s", (_name, json, orientation) => {
    expect(orientationOfJson(json)).toBe(orientation);
  });

  it.each([
    ['<section data-type="page" data-page-size="a4" data-page-orientation="landscape">', "landscape"],
    ['<section data-page-orientation="portrait"></section><section data-page-orientation="landscape">', "portrait"],
    ["<p>no pages</p>", "portrait"],
  ])("reads the first orientation attribute of %s", (html, orientation) => {
    expect(orientationOfHtml(html)).toBe(orientation);
  });

  it.each([
    ["both on the first page", docOf(page({ headerText: "Head", footerText: "Foot" }), page({ headerText: "Other" })), { headerText: "Head", footerText: "Foot" }],
    ["blank texts are absent", docOf(page({ headerText: "  ", footerText: "" })), {}],
    ["only the first page counts", docOf(page({}), page({ headerText: "Second" })), {}],
    ["texts that are not text are absent", docOf(page({ headerText: 5, footerText: null })), {}],
    ["no editor JSON", null, {}],
    ["editor JSON that does not parse", "{", {}],
  ])("header and footer: %s", (_name, json, expected) => {
    expect(headerFooterOf(json)).toEqual(expected);
  });

  it("uses the newest editor state, else the stored editor JSON, else the stored text as it is", () => {
    const latest = docOf(page({ orientation: "landscape", footerText: "F" }, "newest"));
    const stored = docOf(page({}, "stored"));
    const fromLatest = exportSourceOf(latest, stored);
    expect(fromLatest.html).toContain("newest");
    expect(fromLatest).toMatchObject({ orientation: "landscape", footerText: "F" });
    const fromStored = exportSourceOf(null, stored);
    expect(fromStored.html).toContain("stored");
    expect(fromStored.headerText).toBeUndefined();
    // Exported before any edit: the stored document's own header and footer.
    expect(exportSourceOf(null, docOf(page({ headerText: "H", footerText: "F" })))).toMatchObject({ headerText: "H", footerText: "F" });
    expect(exportSourceOf(null, "<p>Agent <b>HTML</b></p>")).toEqual({ html: "<p>Agent <b>HTML</b></p>", orientation: "portrait" });
    expect(exportSourceOf(null, null)).toEqual({ html: "", orientation: "portrait" });
  });
});
