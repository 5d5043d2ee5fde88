// Stored editor documents for the block journeys: a page of blocks written
// as the editor stores it, and a stored block's payload read back once a
// save has reached the store.
"use strict";
const { startApp, launchBrowser, openTab, setDiagnose, runJourneys, value, until } = require("./harness.cjs");

const text = (t) => ({ type: "text", version: 1, text: t, format: 0, mode: "normal", style: "", detail: 0 });
const para = (t) => ({ type: "paragraph", version: 1, format: "", indent: 0, direction: "ltr", textFormat: 0, textStyle: "", children: t ? [text(t)] : [] });
const docOf = (...children) =>
  JSON.stringify({ root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: [{ type: "page", version: 1, format: "", indent: 0, direction: "ltr", page: {}, children }] } });

// The stored blocks in reading order: every page's in turn (the editor moves
// blocks that do not fit on to the next page), and any standing in the root.
async function storedChildren(page, id) {
  const doc = await value(page, "get_document", { id });
  return JSON.parse(doc.content).root.children.flatMap((c) => (c.type === "page" ? c.children : [c]));
}

// The payload of the first stored block of `type` once `test` holds for it.
// The first stored block of `type`, at the top or inside a paragraph (an
// inline equation lives in its line of text).
function findBlock(nodes, type) {
  for (const node of nodes ?? []) {
    if (node.type === type) return node;
    const inner = findBlock(node.children, type);
    if (inner) return inner;
  }
  return null;
}

async function storedPayload(page, id, type, what, test) {
  return until(what, async () => {
    const block = findBlock(await storedChildren(page, id), type);
    return block && test(block.payload) ? block.payload : null;
  }, 20000);
}

// A new document holding `content`, opened in the editor; answers its id.
async function openDocument(page, app, title, content) {
  const id = (await value(page, "create_document", { title, docType: "document", content })).id;
  await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
  await page.locator(".lumrae-editor-content").waitFor({ timeout: 20000 });
  await actualSize(page);
  return id;
}

// The pages at 100% with no side panel open, so what a journey measures on
// screen is the document's own size.
async function actualSize(page) {
  const hide = page.getByRole("button", { name: "Hide panel" });
  if (await hide.count()) await hide.click();
  await page.getByRole("button", { name: /^Reset zoom/ }).click();
  await page.locator(".lumrae-zoom-readout", { hasText: "100%" }).waitFor({ timeout: 20000 });
  // The zoom's transition has run.
  await page.waitForFunction(() => {
    const inner = document.querySelector(".lumrae-zoom-inner");
    return inner && getComputedStyle(inner).transform === "matrix(1, 0, 0, 1, 0, 0)";
  });
}

const pageText = async (page) => `page text: ${(await page.locator("body").innerText()).slice(0, 800)}`;

// One application and one browser for an editor journey file: `body(page,
// app)` runs its checks on a tab whose bridge is up; both close after.
function runEditorJourney(body, diagnose = pageText) {
  runJourneys(async () => {
    const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
    const browser = await launchBrowser();
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    let page = null;
    setDiagnose(async () => (page ? diagnose(page) : ""));
    try {
      page = await openTab(context, app, "chat");
      await page.waitForFunction(() => window.__LUMRA_IPC__ !== undefined, null, { timeout: 20000 });
      await body(page, app);
    } finally {
      await browser.close().catch(() => {});
      app.stop();
    }
  });
}

module.exports = { para, docOf, storedChildren, storedPayload, openDocument, actualSize, runEditorJourney };
