// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { blendOverWhite, docxColor, fontSizePt } from "../colors";
import { exportFileName, innerTitle } from "../fileName";
import { groupExportPages } from "../pages";
import { MAX_BLOCK_DEPTH, parseExportHtml } from "../parseHtml";

const textBlock = (text: string) => ({ type: "paragraph", runs: [{ text }] });

describe("parseExportHtml", () => {
  it.each([
    ["loose text", "hello", [{ type: "paragraph", runs: [{ text: "hello" }] }]],
    ["blank text", "  \n ", []],
    ["heading", "<h2>Title</h2>", [{ type: "heading", level: 2, runs: [{ text: "Title" }] }]],
    ["todo", "<p><span aria-hidden>☑</span> Buy milk</p>", [{ type: "todo", checked: true, runs: [{ text: "Buy milk" }] }]],
    ["open todo", "<p><span aria-hidden>☐</span> Call</p>", [{ type: "todo", checked: false, runs: [{ text: "Call" }] }]],
    ["pre", "<pre><code>a  b</code></pre>", [{ type: "codeBlock", code: "a  b" }]],
    [
      "code figure",
      '<figure data-type="code-block"><pre><code class="x language-ts">let a</code></pre><figcaption>Cap</figcaption></figure>',
      [{ type: "codeBlock", code: "let a", language: "ts", caption: "Cap" }],
    ],
    ["image figure", '<figure data-type="image-block"><img src="a.png"></figure>', [{ type: "image", src: "a.png" }]],
    [
      "callout",
      '<div data-type="callout" data-variant="tip" style="border-left: 4px solid #22c55e; background: #f0fdf4"><span> 💡 </span><div> Drink water </div></div>',
      [{ type: "callout", variant: "tip", accent: "#22c55e", background: "#f0fdf4", icon: "💡", runs: [{ text: "Drink water" }] }],
    ],
    ["toggle", "<details open><summary> More </summary>Body text </details>", [{ type: "toggle", summary: "More", open: true, runs: [{ text: "Body text" }] }]],
    [
      "toc",
      '<nav data-type="toc"><ul><li>A</li><li style="margin-left:12px">B</li><li style="margin-left: 24px">C</li></ul></nav>',
      [{ type: "toc", entries: [{ text: "A", level: 1 }, { text: "B", level: 2 }, { text: "C", level: 3 }] }],
    ],
    [
      "columns",
      '<div data-type="column" style="display:grid;grid-template-columns:repeat(3, 1fr)"><div><p>L</p></div><div><p>R</p></div></div>',
      [
        {
          type: "column",
          columnsCount: 3,
          children: [
            { type: "paragraph", runs: [], children: [{ type: "paragraph", runs: [{ text: "L" }] }] },
            { type: "paragraph", runs: [], children: [{ type: "paragraph", runs: [{ text: "R" }] }] },
          ],
        },
      ],
    ],
    ["rule", "<hr>", [{ type: "horizontalRule" }]],
    [
      "table",
      "<table><tr><th>H</th></tr><tr><td>c</td></tr></table>",
      [{ type: "table", rows: [[{ type: "tableHeader", runs: [{ text: "H" }] }], [{ type: "tableCell", runs: [{ text: "c" }] }]] }],
    ],
    ["chart", '<div data-type="chart-block" data-chart-config="{&quot;a&quot;:1}">x</div>', [{ type: "chartBlock", config: '{"a":1}' }]],
    ["chart class", '<div class="chart-block"></div>', [{ type: "chartBlock", config: "" }]],
    ["diagram", '<div data-diagram-code="graph TD; A-->B"></div>', [{ type: "diagramBlock", diagramCode: "graph TD; A-->B" }]],
    ["img", "<img>", [{ type: "image", src: "" }]],
    ["script image source", '<img src="javascript:alert(1)">', [{ type: "image", src: "" }]],
    [
      "page",
      '<section data-type="page" data-page-size="a4" data-page-orientation="landscape" style="padding: 10px 20px 30px 40px"><p>x</p></section>',
      [{ type: "page", orientation: "landscape", pageSize: "a4", pageMargins: { top: 10, right: 20, bottom: 30, left: 40 }, children: [{ type: "paragraph", runs: [{ text: "x" }] }] }],
    ],
    [
      "page with unknown size",
      '<section data-type="page" data-page-size="b5" style="padding: 1em"></section>',
      [{ type: "page", orientation: "portrait", pageSize: "letter", pageMargins: null, children: [] }],
    ],
    ["div with one block", "<div><p>a</p></div>", [{ type: "paragraph", runs: [{ text: "a" }] }]],
    ["empty div", "<div> </div>", []],
    ["other element with text", "<span>hi</span>", [{ type: "paragraph", runs: [{ text: "hi" }] }]],
    ["script", "<script>alert(1)</script><style>p{}</style>", []],
  ])("%s", (_name, html, expected) => {
    expect(parseExportHtml(html)).toEqual(expected);
  });

  // Odd markup that two forms could take is read as the one tried first.
  it.each([
    ["a chart's attribute on a picture", '<img src="a.png" data-chart-config="{}">', [{ type: "chartBlock", config: "{}" }]],
    ["a chart's attribute on a rule", '<hr data-chart-config="{}">', [{ type: "horizontalRule" }]],
    ["a diagram's and a chart's attributes", '<div data-diagram-code="A" data-chart-config="{}"></div>', [{ type: "chartBlock", config: "{}" }]],
    ["a callout marked on code", '<pre data-type="callout"><code>x</code></pre>', [{ type: "codeBlock", code: "x" }]],
    ["a callout marked on a toggle", '<details data-type="callout"><span>i</span><div>t</div></details>', [{ type: "callout", variant: "", accent: "", background: "", icon: "i", runs: [{ text: "t" }] }]],
    ["columns marked on a rule", '<hr data-type="column">', [{ type: "column", columnsCount: 2, children: [] }]],
    ["a chart's attribute on a table", '<table data-chart-config="{}"><tr><td>c</td></tr></table>', [{ type: "table", rows: [[{ type: "tableCell", runs: [{ text: "c" }] }]] }]],
  ])("%s", (_name, html, expected) => {
    expect(parseExportHtml(html)).toEqual(expected);
  });

  it("reads nested lists with their items' text once and their blocks as children", () => {
    const [list] = parseExportHtml("<ol start='5'><li>One<ul><li>Inner<ol><li>Deep</li></ol></li></ul>after</li><li><p>Two</p><p>more</p></li></ol>");
    expect(list).toEqual({
      type: "orderedList",
      ordered: true,
      children: [
        {
          runs: [{ text: "One" }],
          children: [
            {
              type: "bulletList",
              children: [{ runs: [{ text: "Inner" }], children: [{ type: "orderedList", ordered: true, children: [{ runs: [{ text: "Deep" }], children: [] }] }] }],
            },
            { type: "paragraph", runs: [{ text: "after" }] },
          ],
        },
        { runs: [{ text: "Two" }], children: [{ type: "paragraph", runs: [{ text: "more" }] }] },
      ],
    });
  });

  it.each([
    [
      "a quote's sentence with a mark stays one paragraph",
      "<blockquote>A quoted sentence, with <em>emphasis</em>.</blockquote>",
      [{ type: "blockquote", children: [{ type: "paragraph", runs: [{ text: "A quoted sentence, with " }, { text: "emphasis", italic: true }, { text: "." }] }] }],
    ],
    [
      "text and marks between blocks of a container",
      "<div><h2>T</h2>Some <b>bold</b> words<p>P</p></div>",
      [
        {
          type: "paragraph",
          runs: [],
          children: [
            { type: "heading", level: 2, runs: [{ text: "T" }] },
            { type: "paragraph", runs: [{ text: "Some " }, { text: "bold", bold: true }, { text: " words" }] },
            { type: "paragraph", runs: [{ text: "P" }] },
          ],
        },
      ],
    ],
    [
      "a picture inside a paragraph, between its text",
      '<p>Before <img src="p.png"> after</p>',
      [{ type: "paragraph", runs: [], children: [textBlock("Before "), { type: "image", src: "p.png" }, textBlock(" after")] }],
    ],
    [
      "a linked picture",
      '<a href="https://x.org"><img src="p.png"></a>',
      [{ type: "image", src: "p.png" }],
    ],
    [
      "a cell keeps the words of a list and a table inside it, line by line",
      "<table><tr><td>Intro<ul><li>one</li><li>two</li></ul></td><td><table><tr><td>in</td><td>ner</td></tr></table></td></tr></table>",
      [
        {
          type: "table",
          rows: [
            [
              { type: "tableCell", runs: [{ text: "Intro" }, { text: "\n" }, { text: "one" }, { text: "\n" }, { text: "two" }] },
              { type: "tableCell", runs: [{ text: "in" }, { text: " " }, { text: "ner" }] },
            ],
          ],
        },
      ],
    ],
    ["a code block keeps its language", '<pre><code class="language-python">x = 1</code></pre>', [{ type: "codeBlock", code: "x = 1", language: "python" }]],
  ])("%s", (_name, html, expected) => {
    expect(parseExportHtml(html)).toEqual(expected);
  });

  it("carries every run flag, style and safe link", () => {
    const html =
      '<p><strong><em>bi</em></strong><code>c</code><u>u</u><del>s</del><sub>2</sub><sup>3</sup>' +
      '<a href="https://x.org">l</a><span style="COLOR: red; background-color: #ff0; font-family: Arial; font-size: 16px; color:">st</span></p>';
    expect(parseExportHtml(html)[0]).toEqual({
      type: "paragraph",
      runs: [
        { text: "bi", bold: true, italic: true },
        { text: "c", code: true },
        { text: "u", underline: true },
        { text: "s", strikethrough: true },
        { text: "2", subscript: true },
        { text: "3", superscript: true },
        { text: "l", link: "https://x.org" },
        { text: "st", color: "red", background: "#ff0", fontFamily: "Arial", fontSize: "16px" },
      ],
    });
  });

  it("never carries scripts, handlers or unsafe links", () => {
    const html =
      '<p onclick="steal()"><a href="javascript:alert(1)">click</a><a href=" java\tscript:x">two</a><img src=x onerror="boom()"><script>bad()</script> end</p>';
    const blocks = parseExportHtml(html);
    // The picture keeps only its address.
    expect(blocks).toEqual([
      { type: "paragraph", runs: [], children: [{ type: "paragraph", runs: [{ text: "click" }, { text: "two" }] }, { type: "image", src: "x" }, textBlock(" end")] },
    ]);
    expect(JSON.stringify(blocks)).not.toMatch(/steal|boom|bad|javascript/);
  });

  it("keeps line breaks inside a paragraph", () => {
    expect(parseExportHtml("<p>Street<br>City</p>")[0]).toEqual({ type: "paragraph", runs: [{ text: "Street" }, { text: "\n" }, { text: "City" }] });
  });

  it("bounds pathological nesting and keeps the words", () => {
    const depth = 400;
    const html = "<blockquote>".repeat(depth) + "deep words" + "</blockquote>".repeat(depth);
    const blocks = parseExportHtml(html);
    let level = 0;
    let b = blocks[0];
    while (b.type === "blockquote") {
      level++;
      b = b.children[0];
    }
    expect(level).toBe(MAX_BLOCK_DEPTH);
    expect(b).toEqual({ type: "paragraph", runs: [{ text: "deep words" }] });
    const spans = "<span>".repeat(depth) + "x" + "</span>".repeat(depth);
    expect(parseExportHtml(`<p>${spans}</p>`)).toEqual([{ type: "paragraph", runs: [{ text: "x" }] }]);
  });
});

describe("groupExportPages", () => {
  const page = (html: string, attrs = "") => `<section data-type="page" ${attrs}>${html}</section>`;
  it("gives one letter portrait group without pages", () => {
    expect(groupExportPages(parseExportHtml("<p>a</p><p>b</p>"))).toEqual([
      { nodes: [expect.anything(), expect.anything()], pageSize: "letter", orientation: "portrait", margins: null },
    ]);
    expect(groupExportPages([])).toHaveLength(1);
  });
  it("lets a leading page replace the empty start group, later loose blocks join the last page", () => {
    const groups = groupExportPages(parseExportHtml(page("<p>1</p>", 'data-page-size="a3"') + page("<p>2</p>", 'data-page-orientation="landscape"') + "<p>3</p>"));
    expect(groups.map((g) => [g.pageSize, g.orientation, g.nodes.length])).toEqual([
      ["a3", "portrait", 1],
      ["letter", "landscape", 2],
    ]);
  });
  it("keeps loose content before a page as its own group", () => {
    expect(groupExportPages(parseExportHtml("<p>0</p>" + page("<p>1</p>")))).toHaveLength(2);
  });
});

describe("colour and size helpers", () => {
  it.each([
    ["#3b82f61a", "#ebf2fe"],
    ["#ff000080", "#ff7f7f"],
    ["#abc", "#abc"],
    ["red", "red"],
  ])("blends %s over white", (input, out) => expect(blendOverWhite(input)).toBe(out));
  it.each([
    ["#3b82f6", "3B82F6"],
    ["#abc", "AABBCC"],
    ["rgb(255, 0, 16)", "FF0010"],
    ["rgba(1,2,3,0.5)", "010203"],
    ["red", null],
    [undefined, null],
  ])("DOCX colour of %s", (input, out) => expect(docxColor(input)).toBe(out));
  it.each([
    ["16px", 12],
    ["1rem", 12],
    ["10pt", 10],
    ["14", 14],
    ["large", null],
  ])("font size %s", (input, out) => expect(fontSizePt(input)).toBe(out));
});

describe("file names", () => {
  it.each([
    ["", "pdf", "document.pdf"],
    ["Report", "docx", "Report.docx"],
    ["a/b\u0000c", "md", "a_bc.md"],
  ] as const)("%j as %s", (title, format, name) => expect(exportFileName(title, format)).toBe(name));
  it("falls back to Untitled inside the file", () => expect(innerTitle("")).toBe("Untitled"));
});
