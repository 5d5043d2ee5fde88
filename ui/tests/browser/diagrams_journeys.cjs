// The Diagrams page walked as a user would, in Debian's Chromium against
// the real `lumra-ai --headless` on a fresh data folder: a flowchart made,
// edited on the canvas and in the code view, a chart made and its data
// edited, each found stored after a reload; a flowchart with labelled links
// opened, edited and exported whole; one the canvas cannot keep left as
// written; charts drawn by the charting library (keys, colours, axes,
// legend, each type), in a chart document and in a document's chart block;
// downloads; deletes; axe-core in both themes. Screenshots go to
// LUMRA_SCREENSHOT_DIR when set.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { startApp, launchBrowser, openTab, setDiagnose, check, runJourneys, value, until, shotBoth, setTheme } = require("./harness.cjs");
const { auditBothThemes } = require("./access_audit.cjs");

const WAIT = { timeout: 20000 };
const SAMPLE = "graph TD\n  A[Start] --> B{Decision}\n  B -->|Yes| C[Continue]\n  B -->|No| D[Stop]\n";
const escape = (t) => t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
const diagramHtml = (title, code) => `<h1>${escape(title)}</h1><pre><code class="language-mermaid">${escape(code)}</code></pre>`;
const chartHtml = (title, config) => `<h1>${escape(title)}</h1><div data-type="chart-block" data-chart-config="${escape(JSON.stringify(config))}"></div>`;
// Drawn right by Mermaid in the chat and the editor's block; the canvas once
// read it as a lone node and wrote that back.
const LABELLED = "flowchart TD\n  A[Plan] --> B{Ready?}\n  B -- yes --> C[Write draft]\n  B -- no --> A\n";
const MONTHS = [
  { month: "Jan", revenue: 5, cost: 2 },
  { month: "Feb", revenue: 8, cost: 3 },
  { month: "Mar", revenue: 6, cost: 4 },
];

const openId = (page) => page.evaluate(() => decodeURIComponent(location.pathname.replace(/^\/diagrams\//, "")));
const stored = (page, id) => value(page, "get_document", { id });
const saved = (page) => page.locator(".docs-save-indicator", { hasText: /^Saved$/ }).waitFor(WAIT);
const texts = (page, selector) => page.locator(selector).evaluateAll((els) => els.map((e) => e.textContent));
const attrs = (page, selector, name) => page.locator(selector).evaluateAll((els, n) => els.map((e) => e.getAttribute(n)), name);

async function openStored(page, app, title, docType, content) {
  const doc = await value(page, "create_document", { title, docType, content });
  await page.goto(`${app.url}${docType === "document" ? "editor" : "diagrams"}/${encodeURIComponent(doc.id)}`);
  return doc.id;
}

async function download(page, work, button) {
  const next = page.waitForEvent("download", WAIT);
  await page.getByRole("button", { name: button, exact: true }).click();
  const got = await next;
  const file = path.join(work, got.suggestedFilename());
  await got.saveAs(file);
  return { name: got.suggestedFilename(), bytes: fs.readFileSync(file) };
}

runJourneys(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-diagrams-journeys-"));
  const app = await startApp({}, { withModel: false });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, acceptDownloads: true });
  const findings = [];
  try {
    const page = await openTab(context, app, "diagrams");
    setDiagnose(async () => page.evaluate(() => `${location.pathname}\n${document.body.innerText.slice(0, 1500)}`));
    await page.getByText("No diagrams or charts yet").waitFor(WAIT);
    await auditBothThemes(page, "diagrams-empty", findings);
    let diagramId = "";
    let chartId = "";

    await check("+ New Diagram stores the sample flowchart and opens it on the canvas", async () => {
      await page.getByRole("button", { name: "+ New Diagram" }).click();
      await page.waitForURL(/\/diagrams\/[^/]+$/, WAIT);
      diagramId = await openId(page);
      const doc = await stored(page, diagramId);
      assert.deepEqual([doc.title, doc.doc_type, doc.content], ["Untitled Diagram", "diagram", diagramHtml("Untitled Diagram", SAMPLE)]);
      await page.locator(".react-flow__node").nth(3).waitFor(WAIT);
      assert.equal(await page.locator(".react-flow__node").count(), 4);
      assert.equal(await page.locator(".docs-save-indicator").innerText(), "—");
    });

    await check("a node added on the canvas and a new title are stored, and read back after a reload", async () => {
      await page.getByRole("button", { name: "Add Node" }).click();
      await page.locator(".react-flow__node").nth(4).waitFor(WAIT);
      await page.getByLabel("Title").fill("R&D flow");
      await page.getByLabel("Title").press("Enter");
      await saved(page);
      const doc = await until("the canvas edit stored", async () => {
        const d = await stored(page, diagramId);
        return d.title === "R&D flow" && d.content !== diagramHtml("R&D flow", SAMPLE) && d;
      });
      assert.ok(doc.content.startsWith("<h1>R&amp;D flow</h1><pre><code class=\"language-mermaid\">graph TD\n"), doc.content);
      await page.reload();
      await page.locator(".react-flow__node").nth(4).waitFor(WAIT);
      assert.equal(await page.getByLabel("Title").inputValue(), "R&D flow");
      await shotBoth(page, "diagrams-canvas");
    });

    await check("code typed in the code view is stored and drawn on the canvas after a reload", async () => {
      await page.getByRole("button", { name: "Code" }).click();
      const code = "graph LR\n  A[Plan] --> B[Write &lt; review]\n  B --> C[Ship]\n";
      await page.getByLabel("Mermaid code").fill(code);
      await page.getByRole("button", { name: "Apply Changes" }).click();
      await saved(page);
      await until("the code stored", async () => (await stored(page, diagramId)).content === diagramHtml("R&D flow", code));
      await page.reload();
      await page.locator(".react-flow__node", { hasText: "Write &lt; review" }).waitFor(WAIT);
      assert.equal(await page.locator(".react-flow__node").count(), 3);
      await auditBothThemes(page, "diagrams-diagram-editor", findings);
    });

    await check("the diagram downloads as PNG and SVG named after its title", async () => {
      for (const [button, name, check] of [
        ["PNG", "RD flow.png", (b) => b.subarray(1, 4).toString() === "PNG"],
        ["SVG", "RD flow.svg", (b) => b.toString().includes("<svg")],
      ]) {
        const download = page.waitForEvent("download", WAIT);
        await page.getByRole("button", { name: button, exact: true }).click();
        const got = await download;
        assert.equal(got.suggestedFilename(), name);
        const file = path.join(work, name);
        await got.saveAs(file);
        assert.ok(check(fs.readFileSync(file)), `${name} holds a picture`);
      }
    });

    await check("+ New Chart opens the chart; a type and a data edit are stored and read back after a reload", async () => {
      await page.getByRole("button", { name: "Back to diagrams" }).click();
      await page.getByText("R&D flow").waitFor(WAIT);
      await page.getByRole("button", { name: "+ New Chart" }).click();
      await page.waitForURL(/\/diagrams\/[^/]+$/, WAIT);
      chartId = await openId(page);
      await page.locator(".chart-detail-canvas .recharts-bar-rectangle").nth(2).waitFor(WAIT);
      await page.getByRole("button", { name: "Line", exact: true }).click();
      await page.getByRole("button", { name: "Edit Data" }).click();
      const cell = page.getByLabel("value, row 1");
      await cell.fill("42");
      await saved(page);
      const doc = await until("the chart edit stored", async () => {
        const d = await stored(page, chartId);
        return d.content.includes("&quot;type&quot;:&quot;line&quot;") && d.content.includes("&quot;value&quot;:42") && d;
      });
      assert.equal(doc.doc_type, "chart");
      await shotBoth(page, "diagrams-chart-editing");
      await page.reload();
      await page.locator(".chart-detail-canvas .recharts-line").waitFor(WAIT);
      assert.ok((await page.getByRole("button", { name: "Line", exact: true }).getAttribute("class")).includes("active"));
      await page.getByRole("button", { name: "Edit Data" }).click();
      assert.equal(await page.getByLabel("value, row 1").inputValue(), "42");
      await auditBothThemes(page, "diagrams-chart-editor", findings);
      await page.getByRole("button", { name: "Done" }).click();
    });

    await check("the chart downloads as a PNG; it has no SVG button", async () => {
      assert.equal(await page.getByRole("button", { name: "SVG", exact: true }).count(), 0);
      const download = page.waitForEvent("download", WAIT);
      await page.getByRole("button", { name: "PNG", exact: true }).click();
      const got = await download;
      assert.equal(got.suggestedFilename(), "Untitled Chart.png");
    });

    await check("the list shows both; grid and list views pass axe-core in both themes", async () => {
      await page.getByRole("button", { name: "Back to diagrams" }).click();
      await page.locator(".docs-card").nth(1).waitFor(WAIT);
      await auditBothThemes(page, "diagrams-grid", findings);
      await page.getByRole("button", { name: "List view" }).click();
      await page.locator(".docs-list-item").nth(1).waitFor(WAIT);
      await auditBothThemes(page, "diagrams-list", findings);
      await page.getByRole("button", { name: "Grid view" }).click();
    });

    await check("the chart is deleted from its editor and the diagram from the list, each after the dialog", async () => {
      await page.locator(".docs-card", { hasText: "Untitled Chart" }).getByRole("button", { name: "Open Untitled Chart" }).click();
      await page.getByTitle("Delete chart").click();
      const dialog = page.getByRole("dialog");
      await dialog.getByText("Delete this chart?").waitFor(WAIT);
      await auditBothThemes(page, "diagrams-delete-dialog", findings, { paint: true });
      await dialog.getByRole("button", { name: "Delete", exact: true }).click();
      await page.waitForURL(/\/diagrams$/, WAIT);
      await page.locator(".docs-card").first().waitFor(WAIT);
      assert.equal(await page.locator(".docs-card").count(), 1);
      const card = page.locator(".docs-card", { hasText: "R&D flow" });
      await card.hover();
      await card.getByRole("button", { name: "Delete R&D flow" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Delete", exact: true }).click();
      await page.getByText("No diagrams or charts yet").waitFor(WAIT);
      const left = (await value(page, "get_documents")).filter((d) => d.doc_type === "diagram" || d.doc_type === "chart");
      assert.deepEqual(left, []);
    });

    await check("a flowchart with labelled links opens whole, keeps its links and loop through a canvas edit, and exports them", async () => {
      const id = await openStored(page, app, "Review loop", "diagram", diagramHtml("Review loop", LABELLED));
      await page.locator(".react-flow__node").nth(2).waitFor(WAIT);
      assert.deepEqual((await texts(page, ".react-flow__node")).sort(), ["Plan", "Ready?", "Write draft"]);
      await page.locator(".react-flow__edge").nth(2).waitFor(WAIT);
      assert.equal(await page.locator(".react-flow__edge").count(), 3);
      assert.deepEqual((await texts(page, ".react-flow__edge-text")).sort(), ["no", "yes"]);
      await shotBoth(page, "diagrams-labelled");
      await page.getByRole("button", { name: "Add Node" }).click();
      await page.locator(".react-flow__node").nth(3).waitFor(WAIT);
      await saved(page);
      const doc = await until("the edit stored", async () => {
        const d = await stored(page, id);
        return d.content.includes("node_") && d;
      });
      for (const line of ["A[Plan]", "B{Ready?}", "C[Write draft]", "A --> B", "B -->|yes| C", "B -->|no| A"]) assert.ok(doc.content.includes(escape(line)), `${line} in ${doc.content}`);
      const png = await download(page, work, "PNG");
      assert.equal(png.name, "Review loop.png");
      assert.equal(png.bytes.subarray(1, 4).toString(), "PNG");
      const svg = (await download(page, work, "SVG")).bytes.toString();
      // Mermaid writes a label word by word.
      for (const label of ["Plan", "Write", "draft", "yes", "no"]) assert.ok(svg.includes(label), `${label} in the SVG`);
    });

    await check("in the dark theme the canvas sits on the base surface with visible dots; the code view shows code in the shipped face without ligatures", async () => {
      await setTheme(page, "dark");
      const look = await page.evaluate(() => {
        const wrapper = document.querySelector(".diagram-canvas-wrapper");
        const dot = document.querySelector(".react-flow__background circle, .react-flow__background path");
        return { background: getComputedStyle(wrapper).backgroundColor, dot: dot ? getComputedStyle(dot).fill : null };
      });
      assert.equal(look.background, "rgb(11, 13, 16)");
      assert.equal(look.dot, "rgba(255, 255, 255, 0.18)");
      await shotBoth(page, "diagrams-canvas-themes");
      await setTheme(page, "light");
      await page.getByRole("button", { name: "Code" }).click();
      const code = await page.getByLabel("Mermaid code").evaluate((el) => ({ family: getComputedStyle(el).fontFamily, ligatures: getComputedStyle(el).fontVariantLigatures }));
      assert.match(code.family, /^"JetBrains Mono"/);
      assert.equal(code.ligatures, "none");
      await auditBothThemes(page, "diagrams-code-view", findings);
    });

    await check("a flowchart holding a style line opens in the code view with a notice and is never rewritten", async () => {
      const code = "graph TD\n  A[One] --> B[Two]\n  style A fill:#f9f\n";
      const content = diagramHtml("Styled", code);
      const id = await openStored(page, app, "Styled", "diagram", content);
      await until("the code view", async () => (await page.getByLabel("Mermaid code").inputValue().catch(() => "")) === code);
      assert.match(await page.locator(".diagram-partial-notice").innerText(), /style A fill:#f9f/);
      assert.equal(await page.getByRole("button", { name: "Add Node" }).count(), 0);
      await auditBothThemes(page, "diagrams-partial-code", findings);
      await page.getByRole("button", { name: "Code" }).click();
      await page.locator(".diagram-mermaid-preview svg").waitFor(WAIT);
      assert.equal(await page.locator(".react-flow").count(), 0);
      await auditBothThemes(page, "diagrams-partial-drawn", findings);
      // Leaving writes only what changed: nothing here.
      await page.getByRole("button", { name: "Back to diagrams" }).click();
      await page.locator(".docs-card").first().waitFor(WAIT);
      assert.equal((await stored(page, id)).content, content);
    });

    await check("a sequence diagram is drawn by Mermaid, with the Code button alone", async () => {
      await openStored(page, app, "Greeting", "diagram", diagramHtml("Greeting", "sequenceDiagram\n  Ann->>Ben: Hello\n"));
      await page.locator(".diagram-mermaid-preview svg").waitFor(WAIT);
      assert.deepEqual(await texts(page, ".diagram-editor-toolbar button"), ["Code"]);
      await auditBothThemes(page, "diagrams-rendered", findings);
    });

    await check("charts are drawn by the charting library: keys, colours, axis titles, legend and each type's series", async () => {
      const own = ["#123456", "#abcdef"];
      const slices = ["a", "b", "c", "d", "e"].map((name, i) => ({ name, value: i + 1 }));
      const hostile = '<img src=x onerror="window.__hit=1">';
      const cases = [
        ["bar", { type: "bar", title: hostile, data: MONTHS, colors: own, xLabel: "Month", yLabel: "Revenue" }, async () => {
          await page.locator(".chart-detail-canvas .recharts-bar-rectangle path").nth(2).waitFor(WAIT);
          assert.deepEqual(await attrs(page, ".recharts-bar-rectangle path", "fill"), ["#123456", "#123456", "#123456"]);
          assert.deepEqual(await texts(page, ".recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value"), ["Jan", "Feb", "Mar"]);
          // Only the plotted key: the y axis reaches revenue's 8.
          assert.ok(Math.max(...(await texts(page, ".recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value")).map(Number)) >= 8);
          assert.deepEqual(await texts(page, ".recharts-label"), ["Month", "Revenue"]);
          assert.equal(await page.locator(".chart-view__title").innerText(), hostile);
          assert.equal(await page.locator(".chart-detail-canvas img").count(), 0);
        }],
        ["pie", { type: "pie", data: slices, colors: ["#111111", "#222222"] }, async () => {
          await page.locator(".recharts-pie-sector path").nth(4).waitFor(WAIT);
          assert.deepEqual(await attrs(page, ".recharts-pie-sector path", "fill"), ["#111111", "#222222", "#111111", "#222222", "#111111"]);
          assert.equal(await page.locator(".recharts-cartesian-axis").count(), 0);
        }],
        ["line", { type: "line", data: MONTHS, colors: own, showLegend: true }, async () => {
          await page.locator(".recharts-line-curve").waitFor(WAIT);
          assert.deepEqual([await page.locator(".recharts-line-curve").getAttribute("stroke"), await page.locator(".recharts-line-curve").getAttribute("stroke-width")], ["#123456", "2"]);
          assert.equal(await page.locator(".recharts-line-dots").count(), 0);
          await page.locator(".recharts-legend-wrapper").waitFor(WAIT);
        }],
        ["area", { type: "area", data: MONTHS, colors: own }, async () => {
          await page.locator(".recharts-area-area").waitFor(WAIT);
          assert.equal(await page.locator(".recharts-area-area").getAttribute("fill"), "#12345633");
          assert.equal(await page.locator(".recharts-legend-wrapper").count(), 0);
        }],
        ["scatter", { type: "scatter", data: MONTHS, colors: own, xLabel: "Month" }, async () => {
          await page.locator(".recharts-scatter-symbol path").nth(2).waitFor(WAIT);
          assert.deepEqual(await attrs(page, ".recharts-scatter-symbol path", "fill"), ["#123456", "#123456", "#123456"]);
          assert.equal(await page.locator(".recharts-label").count(), 0);
        }],
      ];
      for (const [type, config, expect] of cases) {
        await openStored(page, app, `A ${type} chart`, "chart", chartHtml(`A ${type} chart`, config));
        await expect();
        await shotBoth(page, `diagrams-chart-${type}`);
      }
      assert.equal(await page.evaluate(() => window.__hit), undefined);
    });

    await check("From Table opens the table picker, which passes axe-core in both themes", async () => {
      await value(page, "create_spreadsheet_cmd", { title: "Rainfall", data: { title: "Rainfall", sheets: [{ id: "s", name: "Sheet 1", cells: {} }] }, scopeId: null });
      await page.getByRole("button", { name: "From Table" }).click();
      const picker = page.getByRole("dialog", { name: "Load data from a table" });
      await picker.getByText("Rainfall").waitFor(WAIT);
      await auditBothThemes(page, "diagrams-table-picker", findings, { paint: true });
      await picker.getByRole("button", { name: "Close" }).click();
      await picker.waitFor({ state: "detached", ...WAIT });
    });

    await check("a document's chart block is drawn in the block's colours", async () => {
      const content = `<p>Before the chart.</p><div data-type="chart-block" data-chart-config="${escape(JSON.stringify({ type: "bar", title: "Sales", data: [{ name: "a", value: 1 }, { name: "b", value: 3 }] }))}"></div>`;
      await openStored(page, app, "Report", "document", content);
      await page.locator(".chart-block-body .recharts-bar-rectangle path").nth(1).waitFor(WAIT);
      assert.deepEqual(await attrs(page, ".chart-block-body .recharts-bar-rectangle path", "fill"), ["#ff7a1a", "#ff7a1a"]);
      assert.equal(await page.locator(".chart-block-title").textContent(), "Sales");
      await page.goto(`${app.url}diagrams`);
      await page.locator(".docs-card").first().waitFor(WAIT);
    });

    await check("axe-core finds no serious or critical violation in any view", async () => {
      assert.deepEqual(findings, []);
    });
  } finally {
    await browser.close();
    app.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
