// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { editorJsonToHtml } from "../convert/exportHtml";
import { htmlToEditorJson } from "../convert/importHtml";
import { parseInertHtml, withoutHandlers } from "../format/inertHtml";
import { parseExportHtml } from "../export/parseHtml";
import { AGENT_HTML } from "./fixtures/agentHtml";

const imported = (html: string) => JSON.parse(htmlToEditorJson(html)).root;
const kids = (html: string) => imported(html).children;
const t = (text: string, format = 0) => ({ type: "text", version: 1, format, mode: "normal", style: "", text, detail: 0 });
const el = (type: string, fields: Record<string, unknown>, children: unknown[]) => ({ type, version: 1, format: "", indent: 0, direction: "ltr", ...fields, children });
const p = (...children: unknown[]) => el("paragraph", { textFormat: 0 }, children);
const blk = (type: string, payload: unknown) => ({ type, version: 1, format: "", indent: 0, direction: "ltr", payload, children: [] });
const br = { type: "linebreak", version: 1 };
const img = (src: string, alt = "") => blk("image-block", { src, alt, caption: "", layout: "inline", width: null, freePosition: null, path: null });
const legacy = (rows: string[][], originalHtml: string) => ({
  type: "legacy-block",
  version: 1,
  format: "",
  indent: 0,
  direction: "ltr",
  fields: { kind: "spreadsheet", data: { rows }, originalHtml },
  children: [],
});

describe("importer: the backend's documents", () => {
  it("reads a chart document as a heading and a chart block with the parsed configuration", () => {
    const config = { type: "bar", title: "Tom &amp; 'Jerry'", data: [{ name: "a", value: 1 }], xKey: "name", yKey: "value" };
    const attr = JSON.stringify(config).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
    expect(kids(`<h1>Sales &amp; more</h1><div data-type="chart-block" data-chart-config="${attr}"></div>`)).toEqual([
      el("heading", { tag: "h1", textFormat: 0 }, [t("Sales & more")]),
      blk("chart-block", { config }),
    ]);
  });

  it("reads a diagram document as a heading and a diagram block with the trimmed code", () => {
    expect(kids('<h1>Flow</h1><pre><code class="language-mermaid">\n graph TD; A--&gt;B \n</code></pre>')).toEqual([
      el("heading", { tag: "h1", textFormat: 0 }, [t("Flow")]),
      blk("diagram-block", { code: "graph TD; A-->B" }),
    ]);
  });

  it("keeps the appended embeds' fenced text literally as one paragraph; the comments vanish", () => {
    const fenced = '```chart\n{\n  "type": "bar"\n}\n```';
    expect(kids(`<p>Old</p>\n\n<!-- chart:start -->\n${fenced}\n<!-- chart:end -->`)).toEqual([p(t("Old")), p(t(fenced))]);
  });

  it("reads the presentation embed as a heading and its paragraph", () => {
    expect(kids('<div data-embed="presentation" data-presentation-id="p1"><h2>Presentation: Q3</h2><p>Open in Presentations to view.</p></div>')).toEqual([
      el("heading", { tag: "h2", textFormat: 0 }, [t("Presentation: Q3")]),
      p(t("Open in Presentations to view.")),
    ]);
  });
});

describe("importer: pages", () => {
  const settings = { size: "letter", orientation: "portrait", margins: { top: 64, right: 72, bottom: 64, left: 72 }, background: "#ffffff", headerText: null, footerText: null };
  const page = (children: unknown[]) => el("page", { page: settings }, children);
  // A page after a marker starts with a break, which the editor's reflow keeps.
  const broken = (children: unknown[]) => el("page", { page: settings, breakBefore: true }, children);

  it.each([
    ["one marker between two paragraphs gives two pages", "<p>a</p>\n<hr data-lumra-page-break>\n<p>b</p>", [page([p(t("a"))]), broken([p(t("b"))])]],
    ["a leading marker and a doubled one add no empty page", "<hr data-lumra-page-break><p>a</p><hr data-lumra-page-break><hr data-lumra-page-break><p>b</p>", [page([p(t("a"))]), broken([p(t("b"))])]],
    ["no marker gives no page", "<p>a</p><p>b</p>", [p(t("a")), p(t("b"))]],
    ["a marker below the top level is a divider", '<div><hr data-lumra-page-break=""></div>', [blk("divider", { style: "thin", color: null })]],
    ["nothing gives one empty paragraph", "  <!-- only a comment -->  ", [p()]],
  ])("%s", (_name, html, expected) => {
    expect(kids(html)).toEqual(expected);
  });

  it("writes the root the way the format names it", () => {
    expect(imported("<p>x</p>")).toMatchObject({ type: "root", format: "", indent: 0, version: 1, direction: "ltr" });
  });
});

describe("importer: blocks", () => {
  it.each([
    ["top-level text is one trimmed paragraph, line feeds kept", "  # Title\nline two  ", [p(t("# Title\nline two"))]],
    ["a brace that is not JSON is text", '{"root": oops', [p(t('{"root": oops'))]],
    ["a quote's sentence with a mark stays one paragraph", "<blockquote>said <b>so</b>.</blockquote>", [el("quote", {}, [p(t("said "), t("so", 1), t("."))])]],
    ["a quote holds its paragraphs", "<blockquote><p>one</p>two</blockquote>", [el("quote", {}, [p(t("one")), p(t("two"))])]],
    ["a code block keeps its language and untrimmed code", '<pre><code class="x language-python">  print(1)\n</code></pre>', [blk("code-block", { language: "python", code: "  print(1)\n", caption: "" })]],
    ["a pre without code is plain text code", "<pre>a &lt; b</pre>", [blk("code-block", { language: "plaintext", code: "a < b", caption: "" })]],
    [
      "a typed code block with caption",
      '<figure data-type="code-block"><pre><code class="language-js">x()</code></pre><figcaption>f.js</figcaption></figure>',
      [blk("code-block", { code: "x()", language: "js", caption: "f.js" })],
    ],
    ["an unbound spreadsheet block", '<div data-type="spreadsheet-block">rows</div>', [blk("table-block", { spreadsheetId: "", sheetId: "", title: "Imported spreadsheet" })]],
    ["a chart block whose configuration does not parse", '<div data-type="chart-block" data-chart-config="{oops">x</div>', [blk("chart-block", {})]],
    ["a chart block whose configuration is null", '<div data-type="chart-block" data-chart-config="null"></div>', [blk("chart-block", {})]],
    ["a diagram from its attribute as it stands", '<div data-type="diagram-block" data-diagram-code=" graph LR "><pre>other</pre></div>', [blk("diagram-block", { code: " graph LR " })]],
    ["a diagram from a textarea", '<div data-type="diagram-block"><textarea>graph TB</textarea></div>', [blk("diagram-block", { code: "graph TB" })]],
    ["a diagram from data-mermaid", '<div data-type="diagram-block"><span data-mermaid="pie"></span></div>', [blk("diagram-block", { code: "pie" })]],
    ["a diagram from its text", '<div data-type="diagram-block"> flow </div>', [blk("diagram-block", { code: "flow" })]],
    ["an unknown data-type is a container", '<div data-type="mystery"><p>in</p></div>', [p(t("in"))]],
    [
      "an image figure floated left",
      '<figure data-type="image-block" style="width: 240px; float: left"><img src="/i.png" alt="A"><figcaption>Cap</figcaption></figure>',
      [blk("image-block", { src: "/i.png", alt: "A", caption: "Cap", layout: "wrap-left", width: 240, freePosition: null, path: null })],
    ],
    ["a full-width image figure", '<figure data-type="image-block" style="width: 100%"><img src="a.png"></figure>', [blk("image-block", { src: "a.png", alt: "", caption: "", layout: "full-width", width: null, freePosition: null, path: null })]],
    ["a plain img", '<img src="https://e.org/p.png" alt="p">', [blk("image-block", { src: "https://e.org/p.png", alt: "p", caption: "", layout: "inline", width: null, freePosition: null, path: null })]],
    [
      "a table is kept as a table: a legacy block holding it rebuilt from its cells",
      '<table class="x" onclick="steal()"><tr><th style="color:red">H</th><td colspan="2" rowspan="x"><p>b</p></td></tr></table>',
      [legacy([["H", "b"]], '<table><tbody><tr><th>H</th><td colspan="2"><p>b</p></td></tr></tbody></table>'.replace("<p>b</p>", "b"))],
    ],
    [
      "a table's cells keep their marks, links and line breaks, and the words of lists inside them",
      '<table><tr><td><b>bold</b> <a href="https://e.org">link</a><br>next</td><td><ul><li>one</li><li>two</li></ul></td></tr></table>',
      [
        legacy(
          [["bold link\nnext", "one\ntwo"]],
          '<table><tbody><tr><td><strong>bold</strong> <a href="https://e.org">link</a><br />next</td><td>one<br />two</td></tr></tbody></table>',
        ),
      ],
    ],
    ["text and marks between blocks make one paragraph", "<div><h2>T</h2>Some <b>bold</b> words<p>P</p></div>", [el("heading", { tag: "h2", textFormat: 0 }, [t("T")]), p(t("Some "), t("bold", 1), t(" words")), p(t("P"))]],
    ["an inline element at block level keeps its marks", "<b>bold</b>", [p(t("bold", 1))]],
    ["a br at block level gives nothing", "<br>", [p()]],
    ["script and style content is not text", "<style>p{}</style><p>a<script>x()</script></p><script>y()</script><noscript>n</noscript>", [p(t("a"))]],
  ])("%s", (_name, html, expected) => {
    expect(kids(html)).toEqual(expected);
  });

  it.each([
    ["border: 0; border-top: 3px double #9ca3af; margin: 16px 0", { style: "double", color: "#9ca3af" }],
    ["border-top: 3px double #9ca3af", { style: "thin", color: null }],
    ["border: 4px solid rgba(1, 2, 3, 0.5);", { style: "thick", color: "rgba(1, 2, 3, 0.5)" }],
    ["border-top: 1px dashed #abc;", { style: "dashed", color: "#abc" }],
    ["border-top: 2px dotted red;", { style: "dotted", color: null }],
    ["border-top: 2.5px solid #000000;", { style: "thick", color: "#000000" }],
    ["", { style: "thin", color: null }],
  ])("a divider from the style %j", (style, payload) => {
    expect(kids(`<hr style="${style}">`)).toEqual([blk("divider", payload)]);
  });
});

describe("importer: what it keeps exports again", () => {
  it("a table read into a document exports as a table with its cells", () => {
    const html = "<p>Intro</p><table><tr><th>Name</th><th>Qty</th></tr><tr><td>Pens</td><td><em>3</em></td></tr></table><p>After</p>";
    const blocks = parseExportHtml(editorJsonToHtml(htmlToEditorJson(html)));
    expect(blocks.map((b) => b.type)).toEqual(["paragraph", "table", "paragraph"]);
    const table = blocks[1];
    expect(table.type === "table" && table.rows.map((r) => r.map((c) => [c.type, c.runs.map((x) => x.text).join("")]))).toEqual([
      [["tableHeader", "Name"], ["tableHeader", "Qty"]],
      [["tableCell", "Pens"], ["tableCell", "3"]],
    ]);
  });

  it("a picture in a paragraph exports as a picture between its text", () => {
    const blocks = parseExportHtml(editorJsonToHtml(htmlToEditorJson('<p>Before <img src="p.png"> after</p>')));
    expect(JSON.stringify(blocks)).toMatch(/Before.*"type":"image","src":"p.png".*after/);
  });
});

describe("importer: inline content", () => {
  it.each([
    ["marks combine their bits", "<p><b><i>x</i></b><u>u</u><s>s</s><strike>k</strike><del>d</del><code>c</code></p>", [t("x", 3), t("u", 8), t("skd", 4), t("c", 16)]],
    ["sub and sup keep their bits, the inner one standing; mark adds nothing", "<p>H<sub>2</sub>O x<sup>2</sup> <sup><sub>i</sub></sup><mark>c</mark></p>", [t("H"), t("2", 32), t("O x"), t("2", 64), t(" "), t("i", 32), t("c")]],
    ["no-break spaces become spaces, untrimmed", "<p> a&nbsp;b </p>", [t(" a b ")]],
    [
      "a link keeps target and rel",
      '<p><a href=" https://e.org/x " target="_blank" rel="noopener">go</a></p>',
      [el("link", { url: "https://e.org/x", target: "_blank", rel: "noopener", title: null }, [t("go")])],
    ],
    ["an empty href is no link", '<p><a href="">plain</a></p>', [t("plain")]],
    ["a bold link keeps its text as it is", '<p><b><a href="#x">l</a></b></p>', [el("link", { url: "#x", target: null, rel: null, title: null }, [t("l")])]],
    ["a br is a line break, not glued text", "<p>Street<br>City</p>", [t("Street"), br, t("City")]],
    ["a paragraph of only a br is an empty line", "<p><br></p>", []],
    ["a picture in a paragraph keeps its place among the text", '<p>Before <img src="p.png" alt="P"> after</p>', [t("Before "), img("p.png", "P"), t(" after")]],
    ["a linked picture follows its link", '<p><a href="https://e.org"><img src="p.png">site</a></p>', [el("link", { url: "https://e.org", target: null, rel: null, title: null }, [t("site")]), img("p.png")]],
  ])("%s", (_name, html, expected) => {
    expect(kids(html)).toEqual([p(...expected)]);
  });

  it.each([
    "javascript:alert(1)",
    "JAVASCRIPT:alert(1)",
    " \tjavascript:alert(1)",
    "java&#x09;script:alert(1)",
    "&#106;avascript:alert(1)",
    "jav&#x0A;ascript:alert(1)",
    "data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==",
    "file:///etc/passwd",
    "vbscript:x",
  ])("a link to %j keeps its text unlinked", (href) => {
    expect(kids(`<p><a href="${href}">click</a></p>`)).toEqual([p(t("click"))]);
  });

  it("drops a script address from a picture", () => {
    expect(kids('<img src="javascript:alert(1)" onerror="alert(2)">')[0].payload.src).toBe("");
  });

  it("keeps a nested list nested in the format's extra item", () => {
    const list = (listType: string, tag: string, items: unknown[]) => el("list", { listType, start: 1, tag }, items);
    const li = (value: number, children: unknown[]) => el("listitem", { value }, children);
    expect(kids("<ul><li>One<ul><li>Two</li></ul></li><li>Three</li></ul>")).toEqual([
      list("bullet", "ul", [li(1, [t("One")]), li(2, [list("bullet", "ul", [li(1, [t("Two")])])]), li(2, [t("Three")])]),
    ]);
    // Text standing in the list outside any item is not lost: it is an item of its own.
    expect(kids("<ol><li><p>a</p></li><li>b</li><p>stray</p></ol>")).toEqual([list("number", "ol", [li(1, [t("a")]), li(2, [t("b")]), li(3, [t("stray")])])]);
  });

  it("flattens markup nested beyond any document to its text instead of overflowing the stack", () => {
    const deep = "<div>".repeat(1000) + "deep" + "</div>".repeat(1000);
    expect(kids(deep)).toEqual([p(t("deep"))]);
  });
});

describe("markup parsed without handlers", () => {
  it.each([
    ["a handler in a tag", '<img src="x" onerror="boom()">', '<img src="x" data-lumra-inert-onerror="boom()">'],
    ["after a slash or a quote", '<img/onerror=a><p title="t"onclick=b>', "<img/data-lumra-inert-onerror=a><p title=\"t\"data-lumra-inert-onclick=b>"],
    ["any case, spaces before the sign", "<svg ONLOAD  = 'x'>", "<svg data-lumra-inert-ONLOAD  = 'x'>"],
    ["text that reads like one stays as it is", "<p>the moon onset = dusk</p>", "<p>the moon onset = dusk</p>"],
    ["no handler: the same text", "<p>plain</p>", "<p>plain</p>"],
    // Tags are read as the parser reads them.
    ["after a quoted value holding >", '<img alt="a>b" src=x onerror="c()">', '<img alt="a>b" src=x data-lumra-inert-onerror="c()">'],
    ["a value that reads like a handler is kept", '<img alt="use onload= here" title=\'x onclick=y\'>', '<img alt="use onload= here" title=\'x onclick=y\'>'],
    ["without a value", "<p onclick>t</p><p onclick class=x>u</p>", "<p data-lumra-inert-onclick>t</p><p data-lumra-inert-onclick class=x>u</p>"],
    ["comments and raw text are text", '<!-- <p onclick="a"> --><textarea><b onclick="b"></textarea><i onclick="c">', '<!-- <p onclick="a"> --><textarea><b onclick="b"></textarea><i data-lumra-inert-onclick="c">'],
  ])("%s", (_name, html, expected) => {
    expect(withoutHandlers(html)).toBe(expected);
  });

  it("leaves no element of a parsed document with a handler", () => {
    const doc = parseInertHtml('<p onclick="a()">x<img src=y onerror="b()"></p><svg onload="c()"></svg><body onload="d()"><img alt=\'x>"y\' onerror=e()><p title=a"b onclick=f()>');
    const handlers = Array.from(doc.querySelectorAll("*")).flatMap((el) => el.getAttributeNames().filter((n) => n.startsWith("on")));
    expect(handlers).toEqual([]);
  });
});

describe("the importer's JSON text", () => {
  it("is the text JSON.stringify writes for the same nodes", () => {
    for (const [, html] of AGENT_HTML) {
      const text = htmlToEditorJson(html);
      expect(JSON.stringify(JSON.parse(text))).toBe(text);
    }
    const odd = '<p>q"uote\\ back\u2028line</p><h2 style="x">h</h2><ul><li><a href="https://e.org">l</a></li></ul><table><tr><td>c</td></tr></table><hr data-lumra-page-break><p>two</p>';
    expect(JSON.stringify(JSON.parse(htmlToEditorJson(odd)))).toBe(htmlToEditorJson(odd));
  });
});
