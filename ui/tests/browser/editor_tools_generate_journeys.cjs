// The Insert panel's Generate tab, in Debian's Chromium against the real
// `lumra-ai --headless` and the stand-in model server: "Chart from text"
// and "Flowchart from text" ask for a description in the page's own dialog
// and insert what the model answers, one undo step taken back and redone
// from the keyboard; the generate tab passes axe-core.
"use strict";
const assert = require("node:assert/strict");

const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { openDocument } = require("./editor_documents.cjs");
const { startApp, stopAppGently, launchBrowser, openTab, results, setDiagnose, check, runJourneys, scriptedModelFolder, waitForModel, standInModelEnv } = require("./harness.cjs");
const { WAIT, MOD, REDO_KEYS, para, page: pageNode, doc, storedNodes, storedWhen, typesOf, caretAtEnd } = require("./editor_tools_steps.cjs");

const CHART = { type: "line", title: "Visitors", data: [{ name: "Mon", value: 12 }, { name: "Tue", value: 30 }], xKey: "name", yKey: "value" };
const FLOW = "graph TD\n  A[Draft] --> B[Review]\n  B --> C[Publish]";

// With the caret back in the text, one Ctrl/⌘+Z takes the generated block
// away (the document's blocks as they were before it) and `redoKey` brings
// it back, drawn again; answers the stored block.
async function undoThenRedo(page, id, type, before, redoKey, drawing) {
  await caretAtEnd(page, "Intro");
  await page.keyboard.press(`${MOD}+z`);
  await storedWhen(page, id, `the ${type} undone`, (ns) => JSON.stringify(typesOf(ns)) === JSON.stringify(typesOf(before)));
  await drawing.waitFor({ state: "detached", ...WAIT });
  await page.keyboard.press(redoKey);
  const nodes = await storedWhen(page, id, `the ${type} redone with ${redoKey}`, (ns) => ns.some((n) => n.type === type));
  await drawing.waitFor(WAIT);
  return nodes.find((n) => n.type === type);
}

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

    await check("Chart from text: the description asked in the page, the model's chart inserted after the caret's page; undo and redo", async () => {
      const before = await storedNodes(page, id);
      await caretAtEnd(page, "Intro");
      await insert.getByRole("button", { name: "Chart from text", exact: true }).click();
      const field = page.getByRole("textbox", { name: "Describe the chart to generate:" });
      await field.waitFor(WAIT);
      await assertAccessibleBothThemes(page, "editor-tools-generate-dialog");
      await field.fill("QJCHARTGEN visitors per weekday");
      await page.keyboard.press("Enter");
      const nodes = await storedWhen(page, id, "the generated chart stored", (ns) => ns.some((n) => n.type === "chart-block"), 40000);
      assert.deepEqual(nodes.find((n) => n.type === "chart-block").payload.config, CHART);
      const drawing = page.locator(".lumrae-editor-content .chart-block-title", { hasText: "Visitors" });
      await drawing.waitFor(WAIT);
      await insert.getByRole("button", { name: "Chart from text", exact: true }).waitFor(WAIT);
      const redone = await undoThenRedo(page, id, "chart-block", before, REDO_KEYS[0], drawing);
      assert.deepEqual(redone.payload.config, CHART);
    });

    await check("Flowchart from text: the model's Mermaid code inserted and drawn; undo and redo", async () => {
      const before = await storedNodes(page, id);
      await caretAtEnd(page, "Intro");
      await insert.getByRole("button", { name: "Flowchart from text" }).click();
      const field = page.getByRole("textbox", { name: "Describe the flowchart to generate:" });
      await field.fill("QJFLOWGEN the publishing steps");
      await page.keyboard.press("Enter");
      const nodes = await storedWhen(page, id, "the generated flowchart stored", (ns) => ns.some((n) => n.type === "diagram-block"), 40000);
      assert.equal(nodes.find((n) => n.type === "diagram-block").payload.code, FLOW);
      const drawing = page.locator(".lumrae-editor-content .diagram-block svg").first();
      await drawing.waitFor(WAIT);
      const redone = await undoThenRedo(page, id, "diagram-block", before, REDO_KEYS.at(-1), drawing);
      assert.equal(redone.payload.code, FLOW);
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
