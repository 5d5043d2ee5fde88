// The Insert panel's Generate tab, in Debian's Chromium against the real
// `lumra-ai --headless` and the stand-in model server: "Chart from text"
// and "Flowchart from text" ask for a description in the page's own dialog
// and insert what the model answers; the generate tab passes axe-core.
"use strict";
const assert = require("node:assert/strict");

const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { openDocument } = require("./editor_documents.cjs");
const { startApp, stopAppGently, launchBrowser, openTab, results, setDiagnose, check, runJourneys, scriptedModelFolder, waitForModel, standInModelEnv } = require("./harness.cjs");
const { WAIT, para, page: pageNode, doc, storedWhen, caretAtEnd } = require("./editor_tools_steps.cjs");

const CHART = { type: "line", title: "Visitors", data: [{ name: "Mon", value: 12 }, { name: "Tue", value: 30 }], xKey: "name", yKey: "value" };
const FLOW = "graph TD\n  A[Draft] --> B[Review]\n  B --> C[Publish]";

runJourneys(async () => {
  if (!process.env.LUMRA_TEST_PRIVATE_NET) {
    console.log("ok - editor generate journeys # SKIP needs a private network namespace (unshare)");
    results.skipped++;
    return;
  }
  const { scriptPath } = scriptedModelFolder("lumra-editor-generate-", [
    { when: { contains: "QJCHARTGEN" }, text: JSON.stringify(CHART) },
    { when: { contains: "QJFLOWGEN" }, text: "```mermaid\n" + FLOW + "\n```" },
  ]);
  const app = await startApp(standInModelEnv(scriptPath));
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  try {
    const page = await openTab(context, app, "chat");
    setDiagnose(async () => page.evaluate(() => `${location.pathname}\n${document.body.innerText.slice(0, 1200)}`));
    await page.waitForFunction(() => window.__LUMRA_IPC__ !== undefined, null, WAIT);
    await waitForModel(page);
    const id = await openDocument(page, app, "Generated", doc(pageNode(para("Intro"))));
    const insert = page.locator("#lumrae-panel-insert");
    await page.locator(".lumrae-topbar").getByRole("button", { name: "Insert blocks", exact: true }).click();
    await insert.waitFor(WAIT);
    await insert.getByRole("tab", { name: "Generate" }).click();

    await check("the Generate tab passes axe-core in both themes", async () => {
      await assertAccessibleBothThemes(page, "editor-tools-insert-generate");
    });

    await check("Chart from text: the description asked in the page, the model's chart inserted after the caret's page", async () => {
      await caretAtEnd(page, "Intro");
      await insert.getByRole("button", { name: "Chart from text", exact: true }).click();
      const field = page.getByRole("textbox", { name: "Describe the chart to generate:" });
      await field.waitFor(WAIT);
      await assertAccessibleBothThemes(page, "editor-tools-generate-dialog");
      await field.fill("QJCHARTGEN visitors per weekday");
      await page.keyboard.press("Enter");
      const nodes = await storedWhen(page, id, "the generated chart stored", (ns) => ns.some((n) => n.type === "chart-block"), 40000);
      assert.deepEqual(nodes.find((n) => n.type === "chart-block").payload.config, CHART);
      await page.locator(".lumrae-editor-content .chart-block-title", { hasText: "Visitors" }).waitFor(WAIT);
      await insert.getByRole("button", { name: "Chart from text", exact: true }).waitFor(WAIT);
    });

    await check("Flowchart from text: the model's Mermaid code inserted and drawn", async () => {
      await caretAtEnd(page, "Intro");
      await insert.getByRole("button", { name: "Flowchart from text" }).click();
      const field = page.getByRole("textbox", { name: "Describe the flowchart to generate:" });
      await field.fill("QJFLOWGEN the publishing steps");
      await page.keyboard.press("Enter");
      const nodes = await storedWhen(page, id, "the generated flowchart stored", (ns) => ns.some((n) => n.type === "diagram-block"), 40000);
      assert.equal(nodes.find((n) => n.type === "diagram-block").payload.code, FLOW);
      await page.locator(".lumrae-editor-content .diagram-block svg").first().waitFor(WAIT);
    });

    await check("a cancelled description inserts nothing", async () => {
      const before = JSON.stringify(await storedWhen(page, id, "the document", () => true));
      await insert.getByRole("button", { name: "Chart from text", exact: true }).click();
      await page.getByRole("textbox", { name: "Describe the chart to generate:" }).waitFor(WAIT);
      await page.getByRole("button", { name: "Cancel" }).click();
      await insert.getByRole("button", { name: "Chart from text", exact: true }).waitFor(WAIT);
      assert.equal(await insert.getByRole("button", { name: "Chart from text", exact: true }).isEnabled(), true);
      assert.equal(JSON.stringify(await storedWhen(page, id, "the document", () => true)), before);
    });
  } finally {
    await browser.close().catch(() => {});
    await stopAppGently(app);
  }
});
