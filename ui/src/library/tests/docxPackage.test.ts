// The bounds a DOCX file is checked against before anything converts it,
// with the packages made here: a zip bomb, a file of 300,000 paragraphs,
// deep nesting, forged sizes.
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { checkedDocxPackage, countXml, DAMAGED_DOCX, DOCX_LIMITS, docxBoundMessages, NOT_A_DOCX, type DocxLimits } from "../docxPackage";
import { forgeDeclaredSize, makeDocx, paragraph } from "./docxFixtures";

const MIB = 1024 * 1024;
const small = (over: Partial<DocxLimits>): DocxLimits => ({ ...DOCX_LIMITS, ...over });
const encode = (text: string) => new TextEncoder().encode(text);

describe("a DOCX package within the bounds", () => {
  it("comes back as a stored copy holding every part unchanged", async () => {
    const file = await makeDocx(paragraph("Hello") + paragraph("World"), { "word/media/a.bin": new Uint8Array([1, 2, 3]) });
    const copy = await JSZip.loadAsync(await checkedDocxPackage(file));
    const original = await JSZip.loadAsync(file);
    expect(Object.keys(copy.files).sort()).toEqual(Object.keys(original.files).sort());
    expect(await copy.file("word/document.xml")!.async("string")).toBe(await original.file("word/document.xml")!.async("string"));
    expect([...(await copy.file("word/media/a.bin")!.async("uint8array"))]).toEqual([1, 2, 3]);
  });

  it("refuses what is not a ZIP package", async () => {
    await expect(checkedDocxPackage(new Uint8Array([1, 1, 1, 1]))).rejects.toThrow(NOT_A_DOCX);
  });
});

describe("bounds", () => {
  it("a zip bomb: a small file unpacking past the size bound is stopped, however small its declared sizes", async () => {
    const limits = small({ uncompressedBytes: 1 * MIB });
    const bomb = await makeDocx(paragraph("x".repeat(4 * MIB)));
    expect(bomb.length).toBeLessThan(64 * 1024);
    for (const file of [bomb, forgeDeclaredSize(bomb, "word/document.xml", 100)]) {
      await expect(checkedDocxPackage(file, limits)).rejects.toThrow(docxBoundMessages.uncompressedBytes(limits));
    }
  });

  it("a package declaring more than the bound is refused before anything is unpacked", async () => {
    const limits = small({ uncompressedBytes: 1 * MIB });
    const honest = await makeDocx(paragraph("short"));
    const declaring = forgeDeclaredSize(honest, "word/document.xml", 2 * MIB);
    await expect(checkedDocxPackage(declaring, limits)).rejects.toThrow(docxBoundMessages.uncompressedBytes(limits));
  });

  it("a part whose contents do not match its declared size is refused as damaged", async () => {
    const file = forgeDeclaredSize(await makeDocx(paragraph("Hello")), "[Content_Types].xml", 3);
    await expect(checkedDocxPackage(file)).rejects.toThrow(DAMAGED_DOCX);
  });

  it("the size bound adds up over every part, not part by part", async () => {
    const limits = small({ uncompressedBytes: 1 * MIB });
    const half = new Uint8Array(0.6 * MIB);
    await expect(checkedDocxPackage(await makeDocx("", { "a.bin": half, "b.bin": half }), limits)).rejects.toThrow(docxBoundMessages.uncompressedBytes(limits));
  });

  it("300,000 empty paragraphs in a few kilobytes are refused by the paragraph bound", async () => {
    const file = await makeDocx("<w:p/>".repeat(300_000));
    expect(file.length).toBeLessThan(40 * 1024);
    await expect(checkedDocxPackage(file)).rejects.toThrow("This document has more than 20,000 paragraphs, too many to preview.");
  });

  it("paragraphs of every part add up: footnotes are converted too", async () => {
    const limits = small({ paragraphs: 10 });
    const file = await makeDocx(paragraph("a").repeat(6), { "word/footnotes.xml": `<w:footnotes>${paragraph("b").repeat(6)}</w:footnotes>` });
    await expect(checkedDocxPackage(file, limits)).rejects.toThrow(docxBoundMessages.paragraphs(limits));
    await expect(checkedDocxPackage(file, small({ paragraphs: 12 }))).resolves.toBeInstanceOf(Uint8Array);
  });

  it.each([
    ["parts", small({ entries: 3 }), makeDocx("", { "a.xml": "<a/>", "b.xml": "<b/>" }), "entries"],
    ["elements", small({ elements: 50 }), makeDocx("<w:r/>".repeat(60)), "elements"],
    ["nesting", DOCX_LIMITS, makeDocx("<w:tbl><w:tr><w:tc>".repeat(80) + "</w:tc></w:tr></w:tbl>".repeat(80)), "depth"],
  ] as const)("too many %s", async (_case, limits, file, kind) => {
    await expect(checkedDocxPackage(await file, limits)).rejects.toThrow(docxBoundMessages[kind](limits));
  });
});

describe("counting XML", () => {
  const counts = (xml: string, limits = DOCX_LIMITS) => countXml(encode(xml), limits);

  it.each([
    ["paragraphs of any prefix, self-closing or not", '<w:body><w:p/><w:p a="1"></w:p><a:p>t</a:p><w:pPr/><p/></w:body>', { paragraphs: 4, elements: 6, depth: 2 }],
    ["a '>' inside an attribute value", '<w:p w:x="a>b" w:y=\'c>d\'><w:r/></w:p>', { paragraphs: 1, elements: 2, depth: 1 }],
    ["comments, CDATA and declarations, which are not elements", '<?xml version="1.0"?><!-- <w:p/> --><a><![CDATA[<w:p/>]]><!DOCTYPE x></a>', { paragraphs: 0, elements: 1, depth: 1 }],
    ["text holding a lone '>'", "<w:t>1 > 0</w:t>", { paragraphs: 0, elements: 1, depth: 1 }],
  ])("%s", (_case, xml, expected) => {
    expect(counts(xml)).toEqual(expected);
  });

  it("never throws on broken markup, and stops at the first count past a bound", () => {
    expect(() => counts('<w:p a="unclosed><w:p')).not.toThrow();
    expect(() => counts("<a><a><a><a>", small({ depth: 3 }))).toThrow(docxBoundMessages.depth(small({ depth: 3 })));
  });
});
