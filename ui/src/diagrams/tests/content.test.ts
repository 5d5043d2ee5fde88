import { describe, expect, it } from "vitest";

import { chartContent, decodeHtml, diagramContent, newChartConfig, readMermaidCode, readStoredChart, readTitle, SAMPLE_DIAGRAM_CODE } from "../content";
import { NO_MERMAID_NOTICE, openDocument, readRecord, type DiagramRecord } from "../openDocument";

const record = (over: Partial<DiagramRecord>): DiagramRecord => ({ id: "d1", title: "Plan", doc_type: "diagram", status: "", updated_at: "", content: "", ...over });

// Written by the backend's create_diagram_document and create_chart_document tools.
const TOOL_DIAGRAM = '<h1>Flow &lt;1&gt;</h1><pre><code class="language-mermaid"> A--&gt;B &amp; &quot;C&quot; </code></pre>';
const TOOL_CHART =
  '<h1>&lt;b&gt;R&amp;D&lt;/b&gt; &quot;Q1&quot;</h1><div data-type="chart-block" data-chart-config="{&quot;data&quot;:[{&quot;name&quot;:&quot;x&lt;y&quot;,&quot;value&quot;:1.0}],&quot;title&quot;:&quot;&lt;b&gt;R&amp;D&lt;/b&gt; \\&quot;Q1\\&quot;&quot;,&quot;type&quot;:&quot;bar&quot;}"></div>';

describe("stored content", () => {
  it("is written exactly in the shared form", () => {
    expect(diagramContent(`R&D's "<x>"`, "A-->B")).toBe(
      '<h1>R&amp;D&#39;s &quot;&lt;x&gt;&quot;</h1><pre><code class="language-mermaid">A--&gt;B</code></pre>',
    );
    expect(chartContent("C", { type: "bar", data: [{ name: "a&b", value: 1 }] })).toBe(
      '<h1>C</h1><div data-type="chart-block" data-chart-config="{&quot;type&quot;:&quot;bar&quot;,&quot;data&quot;:[{&quot;name&quot;:&quot;a&amp;b&quot;,&quot;value&quot;:1}]}"></div>',
    );
  });

  it.each([
    ["R&D", "a --> b"],
    ["&lt; literally", "A[&lt;] --> B[&amp;amp;]"],
    [`it's "quoted" <b>`, "A -->|x > y| B"],
  ])("title %j and code %j read back unchanged, and writing again changes nothing", (title, code) => {
    const once = diagramContent(title, code);
    expect(readTitle(once, "fallback")).toBe(title);
    expect(readMermaidCode(once)).toBe(code);
    expect(diagramContent(readTitle(once, ""), readMermaidCode(once)!)).toBe(once);
  });

  it("stores R&D as R&amp;D and a literal &lt; as &amp;lt;", () => {
    expect(diagramContent("R&D", "x")).toContain("<h1>R&amp;D</h1>");
    expect(diagramContent("t", "A[&lt;]")).toContain("A[&amp;lt;]");
  });

  it("decodes the five references in one pass", () => {
    expect(decodeHtml("&amp;lt; &lt; &gt; &quot; &#39; &amp;amp; &nbsp;")).toBe("&lt; < > \" ' &amp; &nbsp;");
  });

  it.each([
    ["<h1 class='t'>Big <em>plan</em> </h1>", "Big plan"],
    ["<h1></h1><p>x</p>", "Record"],
    ["<h2>Not a title</h2>", "Record"],
    ["<H1>Upper</H1>", "Record"],
    ["<h1>  </h1>", "Record"],
  ])("title of %j is %j", (html, title) => {
    expect(readTitle(html, "Record")).toBe(title);
  });

  it("takes Mermaid code only from the writer's own code tag, else a flowchart block's attribute", () => {
    expect(readMermaidCode('<pre><code class="language-mermaid extra">x</code></pre>')).toBeNull();
    expect(readMermaidCode('<pre><code class="language-js">x</code></pre><div data-diagram-code="A --&gt; B"></div>')).toBe("A --> B");
    expect(readMermaidCode("<p>nothing</p>")).toBeNull();
  });

  it("reads what the backend's tools wrote", () => {
    expect(readTitle(TOOL_DIAGRAM, "")).toBe("Flow <1>");
    expect(readMermaidCode(TOOL_DIAGRAM)).toBe(' A-->B & "C" ');
    expect(readTitle(TOOL_CHART, "")).toBe('<b>R&D</b> "Q1"');
    const stored = readStoredChart(TOOL_CHART);
    expect(stored.kind).toBe("read");
    const chart = stored.kind === "read" ? stored.config : newChartConfig();
    expect(chart.data).toEqual([{ name: "x<y", value: 1 }]);
    expect(chart.title).toBe('<b>R&D</b> "Q1"');
  });
});

describe("opening a document", () => {
  it("opens a flowchart block of editor JSON with its code", () => {
    const json = JSON.stringify({
      root: { type: "root", version: 1, children: [{ type: "heading", tag: "h1", version: 1, children: [{ type: "text", text: "Flow", format: 0, version: 1 }] }, { type: "diagram-block", version: 1, payload: { code: "graph LR\n  X --> Y" } }] },
    });
    const doc = openDocument(record({ content: json }));
    expect(doc.code).toBe("graph LR\n  X --> Y");
    expect(doc.notice).toBeNull();
  });

  it.each([
    ["only a heading", "<h1>Plan</h1>", SAMPLE_DIAGRAM_CODE, null],
    ["nothing", "", SAMPLE_DIAGRAM_CODE, null],
    ["a heading and a few characters", "<h1>Plan</h1><p>ok</p>", SAMPLE_DIAGRAM_CODE, null],
    ["a paragraph under the heading", "<h1>Plan</h1><p>The steps we agreed on</p>", "", NO_MERMAID_NOTICE],
  ])("a diagram holding %s opens with the right code and notice", (_, content, code, notice) => {
    const doc = openDocument(record({ content }));
    expect(doc.code).toBe(code);
    expect(doc.notice).toBe(notice);
    expect(doc.readOnly).toBe(false);
  });

  it.each([
    ["is not JSON", '<h1>C</h1><div data-type="chart-block" data-chart-config="{not json"></div>'],
    ["has no data list", '<h1>C</h1><div data-type="chart-block" data-chart-config="{&quot;type&quot;:&quot;bar&quot;}"></div>'],
  ])("a chart whose stored definition %s opens as a new chart and is not written over", (_, content) => {
    const doc = openDocument(record({ doc_type: "chart", content }));
    expect(doc.chart).toEqual(newChartConfig());
    expect(doc.readOnly).toBe(true);
    expect(doc.notice).not.toBeNull();
  });

  it("a chart document without any chart block opens as a new chart that may be saved", () => {
    const doc = openDocument(record({ doc_type: "chart", content: "<h1>C</h1>" }));
    expect(doc.chart).toEqual(newChartConfig());
    expect(doc.readOnly).toBe(false);
  });

  it.each([null, "text", [], { title: "no id" }, { id: "" }])("an answer %j is no record", (answer) => {
    expect(readRecord(answer)).toBeNull();
  });
});
