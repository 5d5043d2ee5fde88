// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { editorJsonToHtml } from "../convert/exportHtml";

const doc = (...children: unknown[]) => JSON.stringify({ root: { type: "root", version: 1, children } });
const t = (text: string, format = 0, style = "") => ({ type: "text", version: 1, text, format, style });
const p = (...children: unknown[]) => ({ type: "paragraph", version: 1, children });
const blk = (type: string, payload?: unknown) => ({ type, version: 1, ...(payload === undefined ? {} : { payload }) });
const html = (...children: unknown[]) => editorJsonToHtml(doc(...children));

describe("exporter: marks and inline forms", () => {
  it.each([
    ["format 9 is strong inside u", t("x", 9), "<u><strong>x</strong></u>"],
    ["format 6 is em inside s", t("x", 6), "<s><em>x</em></s>"],
    ["every mark in order, then the span", t("x", 127, " color: red "), '<span style="color: red"><sup><sub><u><s><em><strong><code>x</code></strong></em></s></u></sub></sup></span>'],
    ["highlight and case bits write nothing", t("x", 128 | 256 | 512), "x"],
    ["the four characters are escaped, apostrophes stay", t(`<a href="x">&'`), "&lt;a href=&quot;x&quot;&gt;&amp;'"],
    ["a line break", { type: "linebreak", version: 1 }, "<br />"],
    ["a link with target", { type: "link", url: "https://e.org/?a=1&b=2", target: "_blank", rel: "noreferrer", children: [t("go")] }, '<a href="https://e.org/?a=1&amp;b=2" target="_blank">go</a>'],
    ["an older link with its url in fields", { type: "link", fields: { url: "mailto:a@b.c" }, children: [t("m")] }, '<a href="mailto:a@b.c">m</a>'],
    ["a link without url", { type: "link", children: [t("m")] }, '<a href="#">m</a>'],
    ["a script link writes #", { type: "link", url: " JavaScript:alert(1)", children: [t("x")] }, '<a href="#">x</a>'],
    ["a data link writes #", { type: "link", url: "data:text/html,x", children: [t("x")] }, '<a href="#">x</a>'],
    ["an unknown inline element keeps its text", { type: "mystery", children: [t("kept")] }, "kept"],
  ])("%s", (_name, node, expected) => {
    expect(html(p(node))).toBe(`<p>${expected}</p>`);
  });
});

describe("exporter: block forms", () => {
  it.each([
    ["an empty paragraph", p(), "<p><br /></p>"],
    ["a heading", { type: "heading", tag: "h2", children: [t("H")] }, "<h2>H</h2>"],
    ["a heading without tag", { type: "heading", children: [t("H")] }, "<h1>H</h1>"],
    ["a heading with a bad tag writes nothing", { type: "heading", tag: "h9", children: [t("H")] }, ""],
    ["a quote of plain text", { type: "quote", children: [t("said")] }, "<blockquote>said</blockquote>"],
    ["a quote of paragraphs", { type: "quote", children: [p(t("a")), p()] }, "<blockquote><p>a</p><p><br /></p></blockquote>"],
    ["an empty quote", { type: "quote", children: [] }, "<blockquote><br /></blockquote>"],
    [
      "a numbered list starting at 3 with a nested list",
      { type: "list", listType: "number", start: 3, children: [
        { type: "listitem", children: [t("One")] },
        { type: "listitem", children: [{ type: "list", listType: "bullet", children: [{ type: "listitem", children: [t("Two")] }, { type: "listitem", children: [t("Three")] }] }] },
        p(t("dropped")),
      ] },
      '<ol start="3"><li>One<ul><li>Two</li><li>Three</li></ul></li></ol>',
    ],
    [
      "a list opening with a nested list",
      { type: "list", listType: "bullet", children: [{ type: "listitem", children: [{ type: "list", listType: "bullet", children: [{ type: "listitem", children: [t("In")] }] }] }] },
      "<ul><li><ul><li>In</li></ul></li></ul>",
    ],
    ["a bullet list", { type: "list", listType: "bullet", start: 1, children: [{ type: "listitem", children: [t("a")] }] }, "<ul><li>a</li></ul>"],
    ["an older code listing", { type: "code", fields: { language: "c" }, children: [t("int x;")] }, '<pre><code class="language-c">int x;</code></pre>'],
    ["an older rule", { type: "horizontalrule" }, "<hr />"],
    [
      "an image wrapped right with caption",
      blk("image-block", { src: "a.png?x=1&y=2", alt: 'say "hi"', width: 300, layout: "wrap-right", caption: "C<1>" }),
      '<figure data-type="image-block" style="width: 300px; float: right; margin: 0 0 12px 20px"><img src="a.png?x=1&amp;y=2" alt="say &quot;hi&quot;" /><figcaption>C&lt;1&gt;</figcaption></figure>',
    ],
    ["an image wrapped left", blk("image-block", { src: "a", alt: "", width: 0, layout: "wrap-left" }), '<figure data-type="image-block" style="float: left; margin: 0 20px 12px 0"><img src="a" alt="" /></figure>'],
    ["a full-width image", blk("image-block", { src: "a", layout: "full-width", width: null }), '<figure data-type="image-block" style="width: 100%"><img src="a" alt="" /></figure>'],
    ["an older image with its fields on the node", { type: "image-block", src: "b", alt: "x", layout: "free", width: 10 }, '<figure data-type="image-block" style="width: 10px"><img src="b" alt="x" /></figure>'],
    ["a canvas", blk("canvas-block", { content: "{}" }), '<p style="text-align:center;color:#888;border:1px dashed #888;padding:24px">[Free-position canvas]</p>'],
    [
      "a chart",
      blk("chart-block", { config: { type: "pie", title: "A&B", data: [{ name: "x", value: 1 }] } }),
      '<div data-type="chart-block" data-chart-config="{&quot;type&quot;:&quot;pie&quot;,&quot;title&quot;:&quot;A&amp;B&quot;,&quot;data&quot;:[{&quot;name&quot;:&quot;x&quot;,&quot;value&quot;:1}]}"><p style="text-align:center">📊 A&amp;B</p></div>',
    ],
    ["a chart without title is labelled by its type", blk("chart-block", { config: { type: "bar" } }), '<div data-type="chart-block" data-chart-config="{&quot;type&quot;:&quot;bar&quot;}"><p style="text-align:center">📊 bar</p></div>'],
    ["a chart without config", blk("chart-block"), '<div data-type="chart-block" data-chart-config="{}"><p style="text-align:center">📊 Chart</p></div>'],
    ["a diagram", blk("diagram-block", { code: "A-->B" }), '<div data-type="diagram-block" data-diagram-code="A--&gt;B"><pre>A--&gt;B</pre></div>'],
    ["a block equation", blk("math-block", { mode: "block", expression: "a<b" }), '<p style="text-align:center;font-style:italic">$$a&lt;b$$</p>'],
    ["an inline equation", blk("math-block", { expression: "x^2" }), "<span>$x^2$</span>"],
    ["a table", blk("table-block", { title: "Budget" }), '<p style="text-align:center;color:#888">[Table: Budget]</p>'],
    ["a table without title", blk("table-block", {}), '<p style="text-align:center;color:#888">[Table: Spreadsheet]</p>'],
    ["a double divider", blk("divider", { style: "double", color: "#111" }), '<hr style="border: 0; border-top: 3px double #111; margin: 16px 0" />'],
    ["a thick divider", blk("divider", { style: "thick" }), '<hr style="border: 0; border-top: 3px solid #9ca3af; margin: 16px 0" />'],
    ["a dotted divider", blk("divider", { style: "dotted", color: "red" }), '<hr style="border: 0; border-top: 1px dotted red; margin: 16px 0" />'],
    ["a dashed divider", blk("divider", { style: "dashed" }), '<hr style="border: 0; border-top: 1px dashed #9ca3af; margin: 16px 0" />'],
    ["a divider without payload", blk("divider"), '<hr style="border: 0; border-top: 1px solid #9ca3af; margin: 16px 0" />'],
    ["a divider colour cannot leave its attribute", blk("divider", { color: '"><script>' }), '<hr style="border: 0; border-top: 1px solid &quot;&gt;&lt;script&gt;; margin: 16px 0" />'],
    [
      "a warning callout",
      blk("callout", { variant: "warning", icon: "⚠", text: "Mind <this>" }),
      '<div data-type="callout" data-variant="warning" style="display:flex;gap:10px;padding:12px 14px;margin:12px 0;background:#f59e0b1A;border-left:3px solid #f59e0b;border-radius:6px"><span style="color:#f59e0b">⚠</span><div>Mind &lt;this&gt;</div></div>',
    ],
    [
      "a callout of unknown variant with own colours",
      blk("callout", { variant: "odd", accent: "#000", background: "#eee", text: "" }),
      '<div data-type="callout" data-variant="odd" style="display:flex;gap:10px;padding:12px 14px;margin:12px 0;background:#eee;border-left:3px solid #000;border-radius:6px"><span style="color:#000"></span><div></div></div>',
    ],
    ["an open toggle", blk("toggle", { summary: "S", details: "D & d", open: true }), "<details open><summary>S</summary>D &amp; d</details>"],
    ["a closed toggle without summary", blk("toggle", { summary: "", open: false }), "<details><summary>Toggle</summary></details>"],
    [
      "a python code block with caption",
      blk("code-block", { language: "python", code: "if a < b:\n  pass", caption: "x.py" }),
      '<figure data-type="code-block"><pre><code class="language-python">if a &lt; b:\n  pass</code></pre><figcaption>x.py</figcaption></figure>',
    ],
    ["a plain text code block has no class", blk("code-block", { language: "plaintext", code: "x" }), '<figure data-type="code-block"><pre><code>x</code></pre></figure>'],
    [
      "columns",
      { type: "column", columns: 3, children: [{ type: "column-item", children: [p(t("L"))] }, { type: "column-item", children: [] }, p(t("dropped"))] },
      '<div data-type="column" style="display:grid;grid-template-columns:repeat(3, minmax(0, 1fr));gap:16px"><div><p>L</p></div><div></div></div>',
    ],
    ["a column item outside a column", { type: "column-item", children: [] }, "<p><br /></p>"],
    ["a checked todo", blk("todo", { checked: true, text: "Do <it>" }), '<p style="margin:4px 0"><span aria-hidden>☑</span> Do &lt;it&gt;</p>'],
    ["an open todo", blk("todo", {}), '<p style="margin:4px 0"><span aria-hidden>☐</span> </p>'],
    ["a legacy block writes its markup", { type: "legacy-block", version: 1, fields: { originalHtml: "<div><b>old</b></div>" } }, "<div><b>old</b></div>"],
    ["a legacy block without markup", { type: "legacy-block", version: 1, fields: {} }, ""],
    ["an unknown block writes its children", { type: "mystery", children: [p(t("in"))] }, "<p>in</p>"],
  ])("%s", (_name, node, expected) => {
    expect(html(node)).toBe(expected);
  });

  it("writes a legacy block's markup without scripts, handlers or frames", () => {
    const out = html({ type: "legacy-block", version: 1, fields: { originalHtml: '<img src="x" onerror="alert(1)"><script>alert(2)</script><iframe srcdoc="<script>alert(3)</script>"></iframe><p>kept</p>' } });
    expect(out).not.toMatch(/onerror|<script|<iframe|alert/i);
    expect(out).toContain("<p>kept</p>");
  });

  it("writes pages with their settings and a table of contents of every heading", () => {
    const page = {
      type: "page",
      page: { size: "a4", orientation: "landscape", margins: { top: 1, right: 2, bottom: 3, left: 4 }, background: "#fff" },
      children: [{ type: "heading", tag: "h1", children: [t("Intro"), { type: "link", url: "#", children: [t("skipped")] }] }, blk("toc"), { type: "heading", tag: "h3", children: [t("A&B")] }],
    };
    expect(html(page, { type: "page", page: {}, children: [{ type: "heading", tag: "h2", children: [t("Two")] }] })).toBe(
      '<section data-type="page" data-page-size="a4" data-page-orientation="landscape" style="background:#fff; padding:1px 2px 3px 4px">' +
        "<h1>Intro<a href=\"#\">skipped</a></h1>" +
        '<nav data-type="toc"><ul><li style="margin-left:0px">Intro</li><li style="margin-left:24px">A&amp;B</li><li style="margin-left:12px">Two</li></ul></nav>' +
        "<h3>A&amp;B</h3></section>" +
        '<section data-type="page" data-page-size="letter" data-page-orientation="portrait"><h2>Two</h2></section>',
    );
  });

  it("writes a block standing in a paragraph at that place", () => {
    expect(html(p(t("See "), blk("chart-block", { config: { title: "T" } })))).toBe(
      '<p>See <div data-type="chart-block" data-chart-config="{&quot;title&quot;:&quot;T&quot;}"><p style="text-align:center">📊 T</p></div></p>',
    );
  });

  it.each([
    ["empty text", ""],
    ["text that does not parse", "{oops"],
    ["no root", '{"a":1}'],
    ["a root without children", '{"root":{"type":"root","children":[]}}'],
  ])("answers empty text for %s", (_name, input) => {
    expect(editorJsonToHtml(input)).toBe("");
  });
});
