// @vitest-environment jsdom
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { exportDocument } from "..";
import { writeMarkdown } from "../markdown";
import { groupExportPages } from "../pages";
import { parseExportHtml } from "../parseHtml";
import { pdfDocumentDefinition } from "../pdf";
import type { PdfNode } from "../pdfDefinition";
import { documentSlides } from "../slideItems";

const noPictures = { chart: async () => null, diagram: async () => null };
const deps = { renderers: noPictures, fetcher: async () => { throw new Error("offline"); } };

const md = (html: string, title = "T") => writeMarkdown(title, html, parseExportHtml);

// jsdom's Blob has no arrayBuffer().
function bytesOf(blob: Blob): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

async function zipText(blob: Blob, path: RegExp): Promise<string> {
  const zip = await JSZip.loadAsync(await bytesOf(blob));
  const names = Object.keys(zip.files).filter((n) => path.test(n)).sort();
  return (await Promise.all(names.map((n) => zip.file(n)!.async("string")))).join("\n");
}

describe("Markdown", () => {
  it.each([
    ["a two-item list writes each item once", "<ul><li>One</li><li>Two</li></ul>", "# T\n\n- One\n- Two\n"],
    ["ordered lists count from 1", '<ol start="7"><li>a</li><li>b<ul><li>c</li></ul></li></ol>', "# T\n\n1. a\n2. b\n  - c\n"],
    ["bars in cells are escaped", "<table><tr><th>a|b</th><th>c</th></tr><tr><td>1</td><td>2</td></tr></table>", "# T\n\n| a\\|b | c |\n| --- | --- |\n| 1 | 2 |\n"],
    ["runs", '<p><strong><em>x</em></strong> <code>c</code> <del>d</del> <a href="https://a.b">l</a> H<sub>2</sub></p>', "# T\n\n***x*** `c` ~~d~~ [l](https://a.b) H<sub>2</sub>\n"],
    ["quote", "<blockquote><p>a</p><p>b</p></blockquote>", "# T\n\n> a\n>\n> b\n"],
    ["callout", '<div data-type="callout" data-variant="warning"><span>!</span><div>Careful</div></div>', "# T\n\n> [!WARNING]\n> Careful\n"],
    ["callout with accent only", '<div data-type="callout" data-variant="x" style="border-left:3px solid red"><div>Hi</div></div>', "# T\n\n> Hi\n"],
    ["toggle", "<details open><summary></summary>body</details>", "# T\n\n<details open><summary>Toggle</summary>\n\nbody\n\n</details>\n"],
    ["code, rule, chart, diagram, image", '<pre><code>x = 1</code></pre><hr><div class="chart-block"></div><div class="diagram-block"></div><img src="p.png">', "# T\n\n```\nx = 1\n```\n\n---\n\n*[Chart]*\n\n*[Diagram]*\n\n![](p.png)\n"],
    ["toc and todo", '<nav data-type="toc"><ul><li>A</li><li style="margin-left:24px">C</li></ul></nav><p><span aria-hidden>☑</span> done</p>', "# T\n\n- A\n    - C\n\n- [x] done\n"],
    ["text never becomes markup", "<p>&lt;img src=x onerror=alert(1)&gt;</p>", "# T\n\n&lt;img src=x onerror=alert(1)>\n"],
  ])("%s", (_name, html, expected) => expect(md(html)).toBe(expected));

  it("titles an untitled file and names it document.md", async () => {
    const file = await exportDocument("", "", "md", {}, deps);
    expect(file.fileName).toBe("document.md");
    expect(file.blob.type).toBe("text/markdown;charset=utf-8");
    expect(new TextDecoder().decode(await bytesOf(file.blob))).toBe("# Untitled\n");
  });
});

describe("DOCX", () => {
  it("holds title, headings, lists, runs, links and quote paragraphs", async () => {
    const html =
      '<h1>Head</h1><p><strong>bold</strong> <em>it</em> <a href="https://x.org/">link</a> <a href="javascript:evil()">bad</a> <span style="font-size:16px">big</span></p>' +
      "<ul><li>b1</li></ul><ol><li>n1</li></ol><ol><li>m1</li></ol><blockquote><p>q one</p><p>q two</p></blockquote>" +
      '<div data-type="callout" style="border-left: 4px solid #3b82f6; background: #3b82f61a"><div>note</div></div>';
    const file = await exportDocument(html, "", "docx", {}, deps);
    expect(file.fileName).toBe("document.docx");
    const doc = await zipText(file.blob, /^word\/document\.xml$/);
    expect(doc).toContain("Untitled");
    expect(doc).toMatch(/<w:pStyle w:val="Heading1"\/>.*?Head/);
    expect(doc).toMatch(/<w:b\/>.*?<w:t[^>]*>bold<\/w:t>/);
    expect(doc).toMatch(/<w:i\/>.*?<w:t[^>]*>it<\/w:t>/);
    expect(doc).toMatch(/<w:sz w:val="24"\/>.*?big/);
    expect(doc).toMatch(/<w:hyperlink[^>]*r:id="[^"]+"[^>]*>.*?link/);
    expect(doc).not.toContain("javascript");
    const rels = await zipText(file.blob, /document\.xml\.rels$/);
    expect(rels).toContain('Target="https://x.org/"');
    // Two quote paragraphs, each with its own text and border.
    const quotes = doc.match(/<w:p>(?:(?!<\/w:p>).)*?w:color="ff7a1a"(?:(?!<\/w:p>).)*<\/w:p>/g) ?? [];
    expect(quotes.map((q) => q.match(/<w:t[^>]*>([^<]*)</)?.[1])).toEqual(["q one", "q two"]);
    expect(doc).toContain("EBF2FE");
    // Each numbered list restarts: two numbering instances of one definition.
    const numbering = await zipText(file.blob, /numbering\.xml$/);
    expect(numbering).toContain("%1.");
    expect(new Set(doc.match(/<w:numId w:val="\d+"\/>/g)).size).toBeGreaterThanOrEqual(3);
  });

  it("writes one section per page group with its size and orientation", async () => {
    const html = '<section data-type="page" data-page-size="a4"><p>1</p></section><section data-type="page" data-page-orientation="landscape"><p>2</p></section>';
    const doc = await zipText((await exportDocument(html, "x", "docx", {}, deps)).blob, /^word\/document\.xml$/);
    expect(doc.match(/<w:pgSz[^>]*>/g)).toEqual([
      expect.stringMatching(/w:w="11906" w:h="16838"/),
      expect.stringMatching(/w:w="15840" w:h="12240" w:orient="landscape"/),
    ]);
  });

  it("embeds a picture by its real type and falls back to [Image] when it cannot be read", async () => {
    // A 1x1 PNG.
    const png = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));
    const file = await exportDocument('<img src="ok.png"><img src="gone.png">', "x", "docx", {}, {
      renderers: noPictures,
      fetcher: async (src) => (src === "ok.png" ? png : Promise.reject(new Error("404"))),
    });
    const zip = await JSZip.loadAsync(await bytesOf(file.blob));
    expect(Object.keys(zip.files).some((n) => /^word\/media\/.*\.png$/.test(n))).toBe(true);
    expect(await zipText(file.blob, /^word\/document\.xml$/)).toContain("[Image]");
  });
});

describe("slides", () => {
  const slides = (html: string) => documentSlides(parseExportHtml(html), new Map());
  it("merges a heading and short paragraphs of a page onto one slide", () => {
    const groups = slides('<section data-type="page"><h2>Plan</h2><p>a</p><p>b</p><p>c</p></section>');
    expect(groups).toHaveLength(1);
    expect(groups[0].map((i) => i.kind)).toEqual(["heading", "paragraph", "paragraph", "paragraph"]);
  });
  it("gives a heading and a list a title-only slide and a list slide", () => {
    expect(slides('<section data-type="page"><h2>Plan</h2><ul><li>x</li></ul></section>').map((g) => g.map((i) => i.kind))).toEqual([["heading"], ["list"]]);
  });
  it("splits text past the slide's line budget", () => {
    const long = `<p>${"w".repeat(400)}</p>`;
    expect(slides(`<section data-type="page">${long.repeat(3)}</section>`)).toHaveLength(2);
  });

  it("writes a PPTX holding the title slide, text, bold runs and links", async () => {
    const file = await exportDocument('<h1>Intro</h1><p><strong>Strong</strong> and <a href="https://x.org">site</a></p>', "", "pptx", { orientation: "landscape" }, deps);
    expect(file.fileName).toBe("document.pptx");
    const xml = await zipText(file.blob, /^ppt\/slides\/slide\d+\.xml$/);
    expect(xml).toContain("Untitled");
    expect(xml).toContain("LUMRA AI");
    expect(xml).toContain("Intro");
    expect(xml).toMatch(/b="1"[^>]*>(?:(?!<\/a:r>).)*Strong/);
    expect(xml).toContain("hlinkClick");
    const rels = await zipText(file.blob, /slides\/_rels\/slide\d+\.xml\.rels$/);
    expect(rels).toContain("https://x.org");
    const pres = await zipText(file.blob, /^ppt\/presentation\.xml$/);
    expect(pres).toContain('cx="12191695"');
  });
});

describe("PDF", () => {
  const definition = async (html: string, options = {}) =>
    (await pdfDocumentDefinition("", groupExportPages(parseExportHtml(html)), options, { renderers: noPictures })) as PdfNode & { content: PdfNode[] };

  it("shows the title and (Empty document) for an empty document", async () => {
    const d = await definition("");
    expect(d.content.slice(0, 2)).toEqual([{ text: [{ text: "Untitled", bold: true }] }, { text: "(Empty document)", italics: true, color: "#999" }]);
  });

  it("numbers footers page / count below the footer text", async () => {
    const d = await definition("<p>a</p>", { footerText: "Confidential" });
    const footer = d.footer as (page: number, count: number) => { stack: Array<{ text: string }> };
    expect([1, 2, 3].map((p) => footer(p, 3).stack.map((s) => s.text))).toEqual([
      ["Confidential", "1 / 3"],
      ["Confidential", "2 / 3"],
      ["Confidential", "3 / 3"],
    ]);
  });

  it("fills a callout with the blended background and sizes runs in points", async () => {
    const d = await definition('<div data-type="callout" style="background: #3b82f61a"><div>n</div></div><p><span style="font-size:16px">a</span><b style="font-size:1rem">b</b></p>');
    expect(JSON.stringify(d.content)).toContain('"fillColor":"#ebf2fe"');
    expect((d.content[2].text as PdfNode[]).map((p) => p.fontSize)).toEqual([12, 12]);
  });

  it("writes a PDF with one page per page section", async () => {
    const html = ["a", "b", "c"].map((t) => `<section data-type="page"><p>${t}</p></section>`).join("");
    const file = await exportDocument(html, "", "pdf", { footerText: "F" }, deps);
    expect(file.fileName).toBe("document.pdf");
    const text = new TextDecoder("latin1").decode(await bytesOf(file.blob));
    expect(text.startsWith("%PDF")).toBe(true);
    expect(text.match(/\/Type \/Page\b/g)).toHaveLength(3);
    expect(text).toContain("(Untitled)");
  });
});
