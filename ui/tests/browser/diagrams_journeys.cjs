// The Diagrams page walked as a user would, in Debian's Chromium against
// the real `lumra-ai --headless` on a fresh data folder: a flowchart made,
// edited on the canvas and in the code view, a chart made and its data
// edited, each found stored after a reload; downloads; deletes; axe-core
// in both themes. Screenshots go to LUMRA_SCREENSHOT_DIR when set.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { startApp, launchBrowser, openTab, setDiagnose, check, runJourneys, value, until, shotBoth } = require("./harness.cjs");
const { auditBothThemes } = require("./access_audit.cjs");

const WAIT = { timeout: 20000 };
const SAMPLE = "graph TD\n  A[Start] --> B{Decision}\n  B -->|Yes| C[Continue]\n  B -->|No| D[Stop]\n";
const escape = (t) => t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
const diagramHtml = (title, code) => `<h1>${escape(title)}</h1><pre><code class="language-mermaid">${escape(code)}</code></pre>`;

const openId = (page) => page.evaluate(() => decodeURIComponent(location.pathname.replace(/^\/diagrams\//, "")));
const stored = (page, id) => value(page, "get_document", { id });
const saved = (page) => page.locator(".docs-save-indicator", { hasText: /^Saved$/ }).waitFor(WAIT);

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

    await check("axe-core finds no serious or critical violation in any view", async () => {
      assert.deepEqual(findings, []);
    });
  } finally {
    await browser.close();
    app.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
