// Pages in the document editor, in Debian's Chromium against the real
// `lumra-ai --headless`: text that overflows a page flows onto a new page
// and is stored so, typing at the end keeps flowing, and deleting text pulls
// the blocks back. Asserts structure, not pixels: text metrics differ.
"use strict";
const assert = require("node:assert/strict");

const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { para, docOf, openDocument, runEditorJourney } = require("./editor_documents.cjs");
const { check, value, until } = require("./harness.cjs");

const WAIT = { timeout: 20000 };
const line = (i) => `Line ${i}: the quick brown fox jumps over the lazy dog while the editor keeps its pages in order.`;

// The stored pages, each as the texts of its blocks.
async function storedPages(page, id) {
  const doc = await value(page, "get_document", { id });
  const texts = (node) => (node.text ?? "") + (node.children ?? []).map(texts).join("");
  return JSON.parse(doc.content).root.children.map((p) => (p.children ?? []).map(texts));
}

runEditorJourney(async (page, app) => {

  await check("overflowing text flows onto a new page, typing keeps flowing, and deleting pulls it back", async () => {
    const lines = Array.from({ length: 70 }, (_, i) => line(i + 1));
    const id = await openDocument(page, app, "Paged", docOf(...lines.map(para)));
    // Two pages or more, as the text metrics have it; the stored pages are the drawn ones.
    const pages = await until("the overflow stored on further pages", async () => {
      const stored = await storedPages(page, id);
      const drawn = await page.locator(".editor-page").count();
      return stored.length >= 2 && stored.length === drawn && stored.at(-1).some((t) => t.includes("Line 70")) ? stored : null;
    }, 20000);
    assert.deepEqual(pages.flat().filter((t) => t !== "").join(" "), lines.join(" "), "no text lost or reordered");
    await page.locator(".editor-page").nth(1).waitFor(WAIT);
    await page.locator(".editor-page").nth(1).scrollIntoViewIfNeeded();
    await assertAccessibleBothThemes(page, "editor-paging-two-pages");

    // Each page's content stays within its page.
    const overflowing = await page.evaluate(() =>
      [...document.querySelectorAll(".editor-page")].filter((p) => p.scrollHeight > p.clientHeight + 1).length,
    );
    assert.equal(overflowing, 0, "no page overflows");

    // Typing at the end flows onto a new page once the last one is full.
    await page.locator(".lumrae-editor-content p", { hasText: "Line 70" }).click();
    await page.keyboard.press("End");
    let typed = 0;
    while (typed < 60 && (await page.locator(".editor-page").count()) === pages.length) {
      for (let i = 0; i < 5; i++) {
        typed++;
        await page.keyboard.press("Enter");
        await page.keyboard.type(`Typed ${typed} more words at the end.`);
      }
      await page.waitForTimeout(600);
    }
    const grown = await until("a further stored page holding the typed text", async () => {
      const stored = await storedPages(page, id);
      return stored.length > pages.length && stored.at(-1).some((t) => t.includes(`Typed ${typed} `)) ? stored : null;
    }, 20000);
    assert.ok(grown[0].some((t) => t.includes("Line 1:")));

    // Deleting the stored lines frees the first pages: the typed ones are pulled back, in order.
    await page.locator(".lumrae-editor-content p", { hasText: "Line 1:" }).click();
    await page.keyboard.press("Home");
    await page.locator(".lumrae-editor-content p", { hasText: "Line 70:" }).click({ modifiers: ["Shift"] });
    await page.keyboard.press("Shift+End");
    await page.keyboard.press("Backspace");
    const typedTexts = Array.from({ length: typed }, (_, i) => `Typed ${i + 1} more words at the end.`);
    const pulled = await until("the text pulled back onto the first page", async () => {
      const stored = await storedPages(page, id);
      const texts = stored.flat().filter((t) => t !== "");
      return stored[0].some((t) => t.includes("Typed 1 ")) && !texts.some((t) => t.includes("Line ")) && stored.length < grown.length ? stored : null;
    }, 20000);
    assert.deepEqual(pulled.flat().filter((t) => t !== "").join(" "), typedTexts.join(" "), "the typed text kept, in order");
    await assertAccessibleBothThemes(page, "editor-paging-pulled-back");
  });
}, async (page) => `pages: ${JSON.stringify(await page.evaluate(() => [...document.querySelectorAll(".editor-page")].map((p) => [p.offsetHeight, p.children.length, getComputedStyle(p.children[1] || p).position])))}`);
