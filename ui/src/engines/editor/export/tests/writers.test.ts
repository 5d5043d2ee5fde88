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
    ["ordered lists count from 1, nested by the marker's width", '<ol start="7"><li>a</li><li>b<ul><li>c<ol><li>d</li></ol></li></ul></li></ol>', "# T\n\n1. a\n2. b\n   - c\n     1. d\n"],
    ["an item without text of its own starts with its first block", "<ul><li><pre><code>x</code></pre></li></ul>", "# T\n\n-\n  ```\n  x\n  ```\n"],
    ["an item's later paragraphs and code stay inside it", "<ul><li><p>one</p><p>two</p><pre><code>x</code></pre></li></ul>", "# T\n\n- one\n\n  two\n\n  ```\n  x\n  ```\n"],
    ["a list right after a list of its kind takes the other marker", "<ul><li>a</li></ul><ul><li>b</li></ul><ol><li>c</li></ol><ol><li>d</li></ol>", "# T\n\n- a\n\n* b\n\n1. c\n\n1) d\n"],
    ["text that would read as a block marker is escaped", "<p>1986. A year</p><p># not a heading</p><p>- not an item</p><p>&gt; not a quote</p><p>   four spaces</p>", "# T\n\n1986\\. A year\n\n\\# not a heading\n\n\\- not an item\n\n\\> not a quote\n\nfour spaces\n"],
    ["inline markup characters are escaped", "<p>*a* _b_ [c](d) `e` a\\b R&amp;D ~f~ x|y</p>", "# T\n\n\\*a\\* \\_b\\_ \\[c\\](d) \\`e\\` a\\\\b R\\&D \\~f\\~ x\\|y\n"],
    ["marks keep their spaces outside and a line break is a hard break", "<p><strong>bold </strong>then<em> it</em><br>next</p>", "# T\n\n**bold** then *it*\\\nnext\n"],
    ["code keeps its language, its blank lines and a fence longer than its own", '<figure data-type="code-block"><pre><code class="language-js">a\n\n\n```\nb</code></pre></figure>', "# T\n\n````js\na\n\n\n```\nb\n````\n"],
    ["code spans fence backticks", "<p><code>a`b</code></p>", "# T\n\n``a`b``\n"],
    ["bars in cells are escaped", "<table><tr><th>a|b</th><th>c</th></tr><tr><td>1</td><td>2</td></tr></table>", "# T\n\n| a\\|b | c |\n| --- | --- |\n| 1 | 2 |\n"],
    ["every row as wide as the widest", "<table><tr><th>a</th></tr><tr><td>1</td><td>2<br>3</td></tr></table>", "# T\n\n| a |  |\n| --- | --- |\n| 1 | 2<br>3 |\n"],
    ["runs", '<p><strong><em>x</em></strong> <code>c</code> <del>d</del> <a href="https://a.b">l</a> H<sub>2</sub></p>', "# T\n\n***x*** `c` ~~d~~ [l](https://a.b) H<sub>2</sub>\n"],
    ["quote", "<blockquote><p>a</p><p>b</p></blockquote>", "# T\n\n> a\n>\n> b\n"],
    ["a quote's sentence with a mark", "<blockquote>A quoted sentence, with <em>emphasis</em>.</blockquote>", "# T\n\n> A quoted sentence, with *emphasis*.\n"],
    ["callout", '<div data-type="callout" data-variant="warning"><span>!</span><div>Careful</div></div>', "# T\n\n> [!WARNING]\n> Careful\n"],
    ["callout with accent only", '<div data-type="callout" data-variant="x" style="border-left:3px solid red"><div>Hi</div></div>', "# T\n\n> Hi\n"],
    ["toggle", "<details open><summary></summary>body</details>", "# T\n\n<details open><summary>Toggle</summary>\n\nbody\n\n</details>\n"],
    ["code, rule, chart, diagram, image", '<pre><code>x = 1</code></pre><hr><div class="chart-block"></div><div class="diagram-block"></div><img src="p.png">', "# T\n\n```\nx = 1\n```\n\n---\n\n*[Chart]*\n\n*[Diagram]*\n\n![](p.png)\n"],
    ["toc and todo", '<nav data-type="toc"><ul><li>A</li><li style="margin-left:24px">C</li></ul></nav><p><span aria-hidden>☑</span> done</p><p><span aria-hidden>☐</span> open</p><p>after</p>', "# T\n\n- A\n    - C\n\n* [x] done\n* [ ] open\n\nafter\n"],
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

  // The paragraphs of word/document.xml: their text, list level and list instance.
  const paragraphs = (doc: string) =>
    (doc.match(/<w:p>.*?<\/w:p>|<w:p [^>]*>.*?<\/w:p>/g) ?? []).map((p) => ({
      text: (p.match(/<w:t[^>]*>[^<]*<\/w:t>/g) ?? []).map((t) => t.replace(/<[^>]+>/g, "")).join(""),
      ilvl: p.match(/<w:ilvl w:val="(\d+)"\/>/)?.[1] ?? null,
      numId: p.match(/<w:numId w:val="(\d+)"\/>/)?.[1] ?? null,
      indent: p.match(/<w:ind w:left="(\d+)"/)?.[1] ?? null,
    }));

  it("writes every item of lists nested three deep at its level, and an item's other paragraphs under it", async () => {
    const html =
      "<ul><li>b1<ul><li>b2<ul><li>b3</li></ul></li><li>b2b</li></ul></li><li>b1b</li></ul>" +
      "<ol><li>n1<ol><li>n2<ol><li>n3</li></ol></li></ol><p>more of n1</p></li><li>n1b</li></ol>";
    const doc = await zipText((await exportDocument(html, "T", "docx", {}, deps)).blob, /^word\/document\.xml$/);
    const items = paragraphs(doc).filter((p) => p.text !== "T");
    expect(items.map((p) => [p.text, p.ilvl])).toEqual([
      ["b1", "0"],
      ["b2", "1"],
      ["b3", "2"],
      ["b2b", "1"],
      ["b1b", "0"],
      ["n1", "0"],
      ["n2", "1"],
      ["n3", "2"],
      ["more of n1", null],
      ["n1b", "0"],
    ]);
    expect(items.find((p) => p.text === "more of n1")?.indent).toBe("720");
    // A nested numbered list counts from 1 on its own, the outer list goes on.
    expect(items[5].numId).toBe(items[9].numId);
    expect(items[6].numId).not.toBe(items[5].numId);
    const numbering = await zipText((await exportDocument(html, "T", "docx", {}, deps)).blob, /numbering\.xml$/);
    expect(numbering).toContain('w:lvlText w:val="%3."');
    expect(numbering).toMatch(/<w:numFmt w:val="bullet"\/>/);
  });

  it("lets heading runs take the heading style's size and weight", async () => {
    const file = await exportDocument('<h1>Big</h1><h2>Mid <span style="font-size:30px">own size</span></h2><p>Body</p>', "T", "docx", {}, deps);
    const doc = await zipText(file.blob, /^word\/document\.xml$/);
    const runOf = (text: string) => doc.match(new RegExp(`<w:r>(?:(?!</w:r>).)*?>${text}</w:t>`))?.[0] ?? "";
    expect(runOf("Big")).not.toMatch(/w:sz |<w:sz|<w:b w:val="false"|w:ascii/);
    expect(runOf("own size")).toContain('<w:sz w:val="45"/>');
    expect(runOf("Body")).toContain('<w:sz w:val="22"/>');
    const styles = await zipText(file.blob, /^word\/styles\.xml$/);
    expect(styles).toMatch(/w:styleId="Heading1".*?<w:b\/>.*?<w:sz w:val="40"\/>/);
    expect(styles).toMatch(/w:styleId="Heading3".*?<w:sz w:val="26"\/>/);
    // Each style is defined once: a reader may take either of two.
    expect(styles.match(/w:styleId="Heading1"/g)).toHaveLength(1);
  });

  it("writes a quote's sentence with a mark as one quote paragraph", async () => {
    const doc = await zipText((await exportDocument("<blockquote>A quoted sentence, with <em>emphasis</em>.</blockquote>", "T", "docx", {}, deps)).blob, /^word\/document\.xml$/);
    expect(paragraphs(doc).filter((p) => p.text !== "T").map((p) => p.text)).toEqual(["A quoted sentence, with emphasis."]);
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

  it("keeps every item of lists nested three deep at its level, and an item's further paragraphs", async () => {
    const html = "<ul><li>a<ol><li>b<ul><li>c</li></ul></li></ol><p>more of a</p></li><li>d</li></ul>";
    const [[list]] = slides(html);
    expect(list.kind === "list" && list.items.map((i) => [i.text, i.level, i.marker])).toEqual([
      ["a", 0, true],
      ["b", 1, true],
      ["c", 2, true],
      ["more of a", 0, false],
      ["d", 0, true],
    ]);
    const xml = await zipText((await exportDocument(html, "T", "pptx", {}, deps)).blob, /^ppt\/slides\/slide\d+\.xml$/);
    const paragraphs = (xml.match(/<a:p>.*?<\/a:p>/g) ?? []).map((p) => [p.match(/<a:t>([^<]*)</)?.[1], p.match(/lvl="(\d)"/)?.[1] ?? "0"]);
    expect(paragraphs.filter(([t]) => ["a", "b", "c", "more of a", "d"].includes(t!))).toEqual([
      ["a", "0"],
      ["b", "1"],
      ["c", "2"],
      ["more of a", "0"],
      ["d", "0"],
    ]);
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

  it("keeps a slide's words in order when a heading follows text on it (the slide after a picture)", async () => {
    const picture = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    const html = `<section data-type="page"><h2>Figures</h2><figure data-type="image-block"><img src="${picture}" alt=""></figure><p>After the figure</p><h2>Next part</h2><p>Its text</p></section>`;
    const file = await exportDocument(html, "T", "pptx", { orientation: "landscape" }, deps);
    const zip = await JSZip.loadAsync(await bytesOf(file.blob));
    const texts = await Promise.all(
      Object.keys(zip.files)
        .filter((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n))
        .sort((a, b) => Number(a.match(/\d+/)![0]) - Number(b.match(/\d+/)![0]))
        .map(async (n) => [...(await zip.file(n)!.async("string")).matchAll(/<a:t>([^<]*)<\/a:t>/g)].map((m) => m[1]).join(" | ")),
    );
    expect(texts.find((t) => t.includes("After the figure"))).toBe("After the figure | Next part | Its text");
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

  it("lists every item of lists nested three deep, each at its level, and an item's other blocks under it", async () => {
    const d = await definition("<ol><li>n1<ul><li>b2<ol><li>n3</li></ol></li></ul><p>more of n1</p></li><li>n1b</li></ol>");
    // Each text with the depth of the lists around it.
    const texts: Array<[string, number]> = [];
    const walk = (node: unknown, depth: number): void => {
      if (typeof node === "string") return void texts.push([node, depth]);
      if (Array.isArray(node)) return node.forEach((n) => walk(n, depth));
      if (!node || typeof node !== "object") return;
      const n = node as PdfNode;
      if (n.ul || n.ol) return walk(n.ul ?? n.ol, depth + 1);
      if (typeof n.text === "string" && n.text !== "") texts.push([n.text, depth]);
      walk(n.stack, depth);
    };
    walk(d.content.slice(1), 0);
    expect(texts).toEqual([["n1", 1], ["b2", 2], ["n3", 3], ["more of n1", 1], ["n1b", 1]]);
    expect(JSON.stringify(d.content)).toMatch(/"type":"circle"/);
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

describe("a picture's caption", () => {
  const html = '<figure data-type="image-block"><img src="gone.png" alt=""><figcaption>The harbour at dawn</figcaption></figure>';
  it("is written in every format", async () => {
    expect(md(html)).toContain("*The harbour at dawn*");
    const doc = await zipText((await exportDocument(html, "T", "docx", {}, deps)).blob, /^word\/document\.xml$/);
    expect(doc).toContain("The harbour at dawn");
    const pdf = await pdfDocumentDefinition("T", groupExportPages(parseExportHtml(html)), {}, { renderers: noPictures, fetcher: deps.fetcher });
    expect(JSON.stringify(pdf.content)).toContain("The harbour at dawn");
    expect(documentSlides(parseExportHtml(html), new Map())).toEqual([[{ kind: "image", src: "gone.png", caption: "The harbour at dawn" }]]);
  });
});
