// Charts, flowcharts, spreadsheets and older blocks in the document editor,
// in Debian's Chromium against the real `lumra-ai --headless`: the chart's
// data edited in its drawer is stored; the flowchart's code edited in the
// code view is stored and drawn (a syntax error shows, and goes once fixed);
// the spreadsheet preview shows the sheet's computed values; an older block
// shows its markup sanitised and converts into the new block.
"use strict";
const assert = require("node:assert/strict");

const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { para, docOf, storedChildren, storedPayload, openDocument, runEditorJourney } = require("./editor_documents.cjs");
const { check, value, until } = require("./harness.cjs");

const WAIT = { timeout: 20000 };

const CHART = { type: "bar", title: "Visitors", data: [{ name: "Mon", value: 12 }, { name: "Tue", value: 30 }], xKey: "name", yKey: "value" };
const FLOW = "graph TD\n  Start[Draft] --> Review[Review]";
const LEGACY_CONFIG = { type: "line", title: "Old trend", data: [{ month: "Jan", sales: 3 }, { month: "Feb", sales: 7 }] };
const LEGACY_HTML = '<p>Old <b>trend</b> chart</p><img src="x" onerror="window.__legacyRan=1"><script>window.__legacyRan=2</script><a href="javascript:alert(1)">old link</a>';

// A header and 12 rows; the third column is computed by formula.
function workbook() {
  const cells = { A1: { raw: "Item" }, B1: { raw: "Amount" }, C1: { raw: "Double" } };
  for (let i = 1; i <= 12; i++) {
    cells[`A${i + 1}`] = { raw: `item ${i}` };
    cells[`B${i + 1}`] = { raw: String(i) };
    cells[`C${i + 1}`] = { raw: `=B${i + 1}*2` };
  }
  return { title: "Stock", sheets: [{ id: "sheet-stock", name: "Sheet 1", cells }] };
}

const block = (type, payload) => ({ type, version: 1, payload });

const shotBothThemes = assertAccessibleBothThemes;

runEditorJourney(async (page, app) => {
  const sheet = await value(page, "create_spreadsheet_cmd", { title: "Stock", data: workbook(), scopeId: null });
  const id = await openDocument(
    page,
    app,
    "Embeds",
    docOf(
      para("A chart, a flowchart, a spreadsheet and an older block."),
      block("chart-block", { config: CHART }),
      block("diagram-block", { code: FLOW }),
      block("table-block", { spreadsheetId: sheet.id, sheetId: "", title: "Spreadsheet" }),
      { type: "legacy-block", version: 1, fields: { kind: "chart", data: LEGACY_CONFIG, originalHtml: LEGACY_HTML } },
      para("The end."),
    ),
  );
  const chart = page.locator(".chart-block-wrapper");
  const flow = page.locator(".diagram-block");
  const table = page.locator(".table-block");
  const legacy = page.locator("[data-legacy-block='true']");

  await check("the four blocks draw: the chart, the flowchart, the sheet's computed values and the older block", async () => {
    await chart.locator(".recharts-bar-rectangle").first().waitFor(WAIT);
    assert.equal(await chart.locator(".chart-block-title").innerText(), "VISITORS");
    await flow.locator(".diagram-block__picture svg").waitFor(WAIT);
    assert.match(await flow.locator(".diagram-block__picture").textContent(), /Draft/);
    await table.locator("table").waitFor(WAIT);
    assert.equal(await table.locator("tbody tr").count(), 8);
    assert.deepEqual(await table.locator("tbody tr").nth(7).locator("td").allInnerTexts(), ["item 8", "8", "16"]);
    assert.equal(await table.locator(".table-block__title").innerText(), "Stock (12 rows)");
    assert.equal(await table.locator(".table-block__foot").innerText(), "+ 4 more rows");
    assert.equal(await legacy.locator(".legacy-block__kind").innerText(), "Chart");
    await page.mouse.move(5, 5);
    await shotBothThemes(page, "editor-embeds-blocks");
  });

  await check("the spreadsheet picker lists the library's spreadsheets and binds the chosen one", async () => {
    await table.getByRole("button", { name: "Change" }).click();
    const picker = page.getByRole("dialog", { name: "Insert Spreadsheet" });
    await picker.waitFor(WAIT);
    const choice = picker.getByRole("button", { name: /^Stock/ });
    assert.equal(await choice.innerText(), "Stock\n1 sheet");
    await shotBothThemes(page, "editor-embeds-sheet-picker");
    await choice.click();
    await picker.waitFor({ state: "detached", ...WAIT });
    const p = await storedPayload(page, id, "table-block", "the chosen sheet stored", (q) => q.sheetId === "sheet-stock");
    assert.deepEqual(p, { spreadsheetId: sheet.id, sheetId: "sheet-stock", title: "Stock" });
    await table.locator("tbody tr").nth(7).waitFor(WAIT);
  });

  await check("the chart's data edited in its drawer is stored at once and drawn", async () => {
    await chart.getByRole("button", { name: "Edit" }).click();
    const drawer = page.locator(".docs-edit-drawer");
    await drawer.waitFor(WAIT);
    await drawer.getByLabel("value, row 2").fill("45");
    const p = await storedPayload(page, id, "chart-block", "the new value stored", (q) => Number(q.config.data[1].value) === 45);
    assert.deepEqual(p.config.data[0], { name: "Mon", value: 12 });
    assert.equal(p.config.title, "Visitors");
    await drawer.getByRole("button", { name: "Line", exact: false }).first().click();
    await storedPayload(page, id, "chart-block", "the line type stored", (q) => q.config.type === "line");
    await chart.locator(".recharts-line").waitFor(WAIT);
    await shotBothThemes(page, "editor-embeds-chart-drawer");
    // The drawer covers the block's right side, so it is closed from the panel.
    await drawer.getByRole("button", { name: "Done" }).click();
    await drawer.waitFor({ state: "detached", ...WAIT });
    assert.equal(await chart.getByRole("button", { name: "Edit" }).count(), 1);
  });

  await check("the flowchart's code view: an error shows in the block, the fixed code is stored and drawn", async () => {
    await flow.getByRole("button", { name: "Edit" }).click();
    const drawer = page.locator(".docs-edit-drawer");
    await drawer.getByRole("heading", { name: "Edit flowchart" }).waitFor(WAIT);
    await drawer.getByRole("button", { name: "Code" }).click();
    const code = drawer.getByLabel("Mermaid code");
    await code.fill("graph TD\n  Start[Draft] --> ((");
    await drawer.getByRole("button", { name: "Apply Changes" }).click();
    await flow.locator(".diagram-block__error").waitFor(WAIT);
    assert.match(await flow.locator(".diagram-block__error").innerText(), /^Diagram error: /);
    await storedPayload(page, id, "diagram-block", "the broken code kept", (q) => q.code.endsWith("(("));
    await shotBothThemes(page, "editor-embeds-flowchart-error");

    const fixed = "graph TD\n  Start[Draft] --> Review[Review]\n  Review --> Publish[Publish]";
    await code.fill(fixed);
    await drawer.getByRole("button", { name: "Apply Changes" }).click();
    await storedPayload(page, id, "diagram-block", "the fixed code stored", (q) => q.code === fixed);
    await until("the fixed flowchart drawn", async () => /Publish/.test((await flow.locator(".diagram-block__picture").textContent()) || ""));
    assert.equal(await flow.locator(".diagram-block__error").count(), 0);
    await drawer.getByRole("button", { name: "Close" }).click();
    await drawer.waitFor({ state: "detached", ...WAIT });
  });

  await check("the older block shows its markup sanitised and converts into a chart block", async () => {
    await legacy.getByRole("button", { name: "Show source" }).click();
    const source = legacy.getByRole("region", { name: "Original source" });
    await source.locator("b").waitFor(WAIT);
    assert.equal(await source.locator("script, [onerror], [href]").count(), 0);
    assert.equal(await page.evaluate(() => window.__legacyRan), undefined);
    await page.mouse.move(5, 5);
    await shotBothThemes(page, "editor-embeds-legacy-source");
    await legacy.getByRole("button", { name: "Convert →" }).click();
    await until("the legacy block replaced", async () => {
      const types = (await storedChildren(page, id)).map((c) => c.type);
      return !types.includes("legacy-block") && types.filter((t) => t === "chart-block").length === 2;
    }, 20000);
    const charts = (await storedChildren(page, id)).filter((c) => c.type === "chart-block");
    assert.deepEqual(charts[1].payload, { config: LEGACY_CONFIG });
    await page.locator(".chart-block-wrapper").nth(1).locator(".recharts-line").waitFor(WAIT);
    await page.mouse.move(5, 5);
    await shotBothThemes(page, "editor-embeds-converted");
  });
});
