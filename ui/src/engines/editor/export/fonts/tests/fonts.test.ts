// @vitest-environment jsdom
import bidiFactory from "bidi-js";
import vfs from "pdfmake/build/vfs_fonts";
import { beforeEach, describe, expect, it } from "vitest";

import { exportDocument } from "../..";
import { visualOrder } from "../bidiOrder";
import { applyScripts, charactersToFind, type ScriptContext } from "../pdfScripts";
import { Coverage, fontCoverage } from "../sfnt";
import { fetched, fileOf, readShipped, shippedFonts } from "./shipped";

const bidi = bidiFactory();
const roboto = () => fontCoverage(Uint8Array.from(atob(vfs["Roboto-Regular.ttf"]), (c) => c.charCodeAt(0)));
const cp = (ch: string) => ch.codePointAt(0)!;

describe("what a font file draws", () => {
  it("reads the character map of a TrueType font and of a WOFF slice", async () => {
    const base = await roboto();
    expect([..."Aé€Жω"].every((c) => base.has(cp(c)))).toBe(true);
    expect([..."א中😀"].some((c) => base.has(cp(c)))).toBe(false);
    const hebrew = await fontCoverage(await readShipped(fileOf("NotoSansHebrew", "hebrew")));
    expect(hebrew.has(cp("א"))).toBe(true);
    expect(hebrew.has(cp("中"))).toBe(false);
  });

  it("trusts the file over the slice's published range", async () => {
    // The CJK slice lists 한 among its characters but has no glyph for it.
    const slice = await fontCoverage(await readShipped(fileOf("NotoSansSC", "[105]")));
    expect(slice.has(cp("한"))).toBe(false);
    expect(slice.has(0x5e)).toBe(true);
  });

  it.each([
    ["not a font", new Uint8Array(40)],
    ["cut short", new Uint8Array([0x77, 0x4f, 0x46, 0x46, 0, 1, 0, 0, 0, 0, 0, 0, 0xff, 0xff])],
  ])("answers nothing drawn for a file that is %s", async (_what, bytes) => {
    expect((await fontCoverage(bytes)).size).toBe(0);
  });
});

describe("the font for each character", () => {
  beforeEach(() => {
    fetched.length = 0;
  });

  it("finds each script's family and fetches only the slices a text needs", async () => {
    const fonts = shippedFonts();
    const chars = [..."中한あשعक"].map((c) => ({ cp: cp(c), emoji: false })).concat([{ cp: cp("😀"), emoji: true }, { cp: cp("☐"), emoji: false }]);
    await fonts.prepare(chars);
    const family = (c: string, emoji = false) => fonts.faceFor(cp(c), emoji)?.name.replace(/-.*/, "");
    expect(["中", "한", "あ", "ש", "ع", "क", "☐"].map((c) => family(c))).toEqual([
      "NotoSansSC",
      "NotoSansKR",
      "NotoSansSC",
      "NotoSansHebrew",
      "Vazirmatn",
      "NotoSansDevanagari",
      "NotoSansSymbols2",
    ]);
    expect(family("😀", true)).toBe("NotoEmoji");
    // A few slices of the hundreds shipped, and none of a script the text does not hold.
    const slices = fetched.filter((u) => u.endsWith(".woff"));
    expect(slices.length).toBeLessThan(12);
    expect(slices.some((u) => u.includes("noto-sans-thai"))).toBe(false);
  });

  it("answers no face for a character no shipped font draws", async () => {
    const fonts = shippedFonts();
    await fonts.prepare([{ cp: 0xe000, emoji: false }]);
    expect(fonts.faceFor(0xe000, false)).toBeNull();
  });
});

describe("right-to-left text in drawing order", () => {
  // The pieces of one paragraph as the writer is given them, left to right.
  const drawn = async (text: string | Array<{ text: string; bold?: boolean }>) => {
    const node: Record<string, unknown> = { text };
    await applyScripts({ content: [node] }, { base: await roboto(), fallback: shippedFonts(), loadBidi: async () => bidi });
    return node;
  };
  const texts = (node: Record<string, unknown>) => (Array.isArray(node.text) ? node.text.map((p: { text: string }) => p.text) : [node.text]);

  it.each([
    ["a Hebrew phrase in a Latin line: its words swap places", "Hebrew: שלום עולם end", ["Hebrew: ", "עולם", " ", "שלום", " end"], undefined],
    // Read from the right: שלום, "(", 42, ")", עולם; the writer reverses each Hebrew word's letters itself.
    ["a Hebrew line with a number in brackets", "שלום (42) עולם", ["עולם", " (", "42", ") ", "שלום"], "right"],
    ["two lines, each ordered on its own", "אב גד\nה ו", ["גד", " ", "אב", "\n", "ו", " ", "ה"], "right"],
    ["Arabic words with a comma", "مرحبا، بالعالم", ["بالعالم", " ", "مرحبا،"], "right"],
  ])("%s", async (_name, text, expected, alignment) => {
    const node = await drawn(text);
    expect(texts(node)).toEqual(expected);
    expect(node.alignment).toBe(alignment);
  });

  it("cuts a right-to-left paragraph into lines in reading order, each line drawn right to left", async () => {
    const letters = "אבגדהוזחטי";
    const words = Array.from({ length: 40 }, (_, i) => `${letters[i % 10]}מילה${letters[Math.floor(i / 10)]}`);
    const node: Record<string, unknown> = { text: words.join(" ") };
    // Every character 10 points wide: a line of the page's 468 points holds about 45 of them.
    const measure = (text: string) => text.length * 10;
    await applyScripts({ pageSize: "LETTER", pageMargins: [72, 72, 72, 72], content: [node] }, { base: await roboto(), fallback: shippedFonts(), loadBidi: async () => bidi, measure });
    const lines = (node.text as Array<{ text: string }>).map((p) => p.text).join("").split("\n");
    expect(lines.length).toBeGreaterThan(3);
    // Each line holds the next words in reading order, drawn last word first; none is wider than the page.
    const read = lines.map((l) => l.trim().split(/\s+/).reverse());
    expect(read.flat()).toEqual(words);
    for (const l of lines) expect(l.trim().length * 10).toBeLessThanOrEqual(468);
    expect(node.alignment).toBe("right");
  });

  it("keeps each piece's marks on its words", async () => {
    const node = await drawn([{ text: "שלום " }, { text: "עולם", bold: true }]);
    expect((node.text as Array<{ text: string; bold?: boolean }>).map((p) => [p.text, p.bold ?? false])).toEqual([
      ["עולם", true],
      [" ", false],
      ["שלום", false],
    ]);
  });

  it("leaves a Latin paragraph's pieces as they are", () => {
    expect(visualOrder([{ text: "plain" }, { text: " text" }], bidi)).toEqual({ pieces: [{ text: "plain", level: 0 }, { text: " text", level: 0 }], rtl: false });
  });
});

describe("the definition's text set in the fonts it needs", () => {
  const context = async (): Promise<ScriptContext> => ({ base: await roboto(), fallback: shippedFonts(), loadBidi: async () => bidi });

  it("cuts pieces where the script changes, keeps their marks and aligns a right-to-left paragraph", async () => {
    const definition: Record<string, unknown> = {
      content: [
        { text: [{ text: "Chinese 中文", bold: true }] },
        { ul: ["שלום עולם"] },
        { text: "x = 1 — 中", font: "Courier" },
        { table: { body: [[{ text: "مرحبا" }]] } },
      ],
      footer: () => ({ text: "Page 😀" }),
    };
    const ctx = await context();
    expect(charactersToFind(definition, ctx.base).length).toBeGreaterThan(5);
    const used = await applyScripts(definition, ctx);
    const content = definition.content as Array<Record<string, unknown>>;
    expect(content[0].text).toEqual([
      { text: "Chinese ", bold: true },
      { text: "中", bold: true, font: expect.stringMatching(/^NotoSansSC-/) },
      { text: "文", bold: true, font: expect.stringMatching(/^NotoSansSC-/) },
    ]);
    const item = (content[1].ul as Array<Record<string, unknown>>)[0];
    expect(item.alignment).toBe("right");
    expect((item.text as Array<{ text: string }>).map((p) => p.text)).toEqual(["עולם", " ", "שלום"]);
    // Code keeps Courier for what Courier draws (the dash too); the CJK character goes to its family.
    expect((content[2].text as Array<{ text: string; font?: string }>).map((p) => [p.text, p.font?.replace(/-.*/, "")])).toEqual([
      ["x = 1 — ", undefined],
      ["中", "NotoSansSC"],
    ]);
    const footer = (definition.footer as () => { text: Array<{ text: string; font?: string }> })();
    expect(footer.text.at(-1)).toEqual({ text: "😀", font: expect.stringMatching(/^NotoEmoji-/) });
    expect(new Set(used.map((f) => f.name.replace(/-.*/, "")))).toEqual(new Set(["NotoSansSC", "NotoSansHebrew", "Vazirmatn", "NotoEmoji"]));
  });

  it("leaves a definition of Latin text alone", async () => {
    const definition = { content: [{ text: "Just words, “quoted” – fine." }] };
    await applyScripts(definition, await context());
    expect(definition).toEqual({ content: [{ text: "Just words, “quoted” – fine." }] });
  });
});

describe("a PDF of many scripts", () => {
  it("embeds a font for each script the document holds", async () => {
    const html = "<h1>Title 标题</h1><p>Latin, 中文, 日本語, 한국어, עברית, العربية, हिन्दी, ไทย, 😀 and ☐</p>";
    const file = await exportDocument(html, "", "pdf", {}, {
      renderers: { chart: async () => null, diagram: async () => null },
      fetcher: async () => {
        throw new Error("offline");
      },
      fonts: shippedFonts(),
    });
    const bytes = new Uint8Array(await new Promise<ArrayBuffer>((resolve) => {
      const r = new FileReader();
      r.onload = () => resolve(r.result as ArrayBuffer);
      r.readAsArrayBuffer(file.blob);
    }));
    const text = new TextDecoder("latin1").decode(bytes);
    const fonts = new Set([...text.matchAll(/\/BaseFont \/[A-Z]{6}\+([A-Za-z0-9]+)-/g)].map((m) => m[1].replace(/Thin$/, "")));
    for (const family of ["Roboto", "NotoSansSC", "NotoSansKR", "NotoSansHebrew", "Vazirmatn", "NotoSansDevanagari", "NotoSansThai", "NotoEmoji", "NotoSansSymbols2"]) {
      expect(fonts).toContain(family);
    }
  });
});

// Coverage stays a plain sorted lookup.
describe("Coverage", () => {
  it("finds characters in its ranges only", () => {
    const c = new Coverage(Uint32Array.from([0x20, 0x7e, 0x4e00, 0x4e0f]));
    expect([0x1f, 0x20, 0x7e, 0x7f, 0x4e05, 0x4e10].map((x) => c.has(x))).toEqual([false, true, true, false, true, false]);
    expect(c.size).toBe(0x5f + 16);
  });
});
