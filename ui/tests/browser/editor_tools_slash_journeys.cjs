// The slash menu in the document editor, in Debian's Chromium against the
// real `lumra-ai --headless`: every insert command typed from the keyboard,
// the arrows wrapping, Escape, the page break, undo and redo, and each block
// found again after a reload. axe-core with the menu open, in both themes.
"use strict";
const assert = require("node:assert/strict");

const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { openDocument, runEditorJourney } = require("./editor_documents.cjs");
const { check } = require("./harness.cjs");
const { WAIT, MOD, para, page: pageNode, doc, storedWhen, typesOf, caretAtEnd } = require("./editor_tools_steps.cjs");

// Each command with the query typed for it and the stored type it leaves.
const COMMANDS = [
  ["Heading 1", "heading", "h1"],
  ["Heading 2", "heading", "h2"],
  ["Heading 3", "heading", "h3"],
  ["Paragraph", "paragraph", null],
  ["Quote", "quote", "quote"],
  ["Bulleted list", "bulleted", "list-bullet"],
  ["Numbered list", "numbered", "list-number"],
  ["Todo list", "todo", "todo"],
  ["Divider", "divider", "divider"],
  ["Callout", "callout", "callout"],
  ["Toggle", "toggle", "toggle"],
  ["Code block", "code", "code-block"],
  ["Two columns", "col", "column"],
  // Up from the first entry wraps to the last.
  ["Three columns", "col", "column"],
  ["Table of contents", "table", "toc"],
  ["Image", "image", "image-block"],
  ["Table", "table", "table-block"],
  ["Chart", "chart", "chart-block"],
  ["Flowchart", "flowchart", "diagram-block"],
  ["Equation", "equation", "math-block"],
];

// What each block draws, found again after the reload.
const DRAWN = {
  "Heading 1": "h1", "Heading 2": "h2", "Heading 3": "h3", Quote: "blockquote", "Bulleted list": "ul", "Numbered list": "ol",
  "Todo list": ".editor-todo", Divider: ".editor-divider", Callout: ".editor-callout", Toggle: ".editor-toggle", "Code block": ".editor-code",
  "Two columns": '[data-column-block="2"]', "Three columns": '[data-column-block="3"]', "Table of contents": ".editor-toc",
  Image: "[data-image-block]", Table: ".table-block", Chart: ".chart-block-wrapper", Flowchart: ".diagram-block", Equation: '[data-math-block="block"]',
};

const menu = (page) => page.locator(".lumrae-slash");
const highlighted = (page) => menu(page).locator('[aria-selected="true"] .lumrae-slash__title').textContent();

// Moves the highlight to `title` the short way round (the arrows wrap at both ends).
async function highlight(page, title) {
  const titles = await menu(page).locator(".lumrae-slash__title").allTextContents();
  const at = titles.indexOf(title);
  assert.ok(at >= 0, `${title} among ${titles.join(", ")}`);
  const down = at <= titles.length - at;
  for (let i = 0; i < (down ? at : titles.length - at); i++) await page.keyboard.press(down ? "ArrowDown" : "ArrowUp");
  assert.equal(await highlighted(page), title);
}

// A new document holding "Intro ", opened, with the caret after it.
async function freshIntro(page, app, title) {
  const id = await openDocument(page, app, title, doc(pageNode(para("Intro "))));
  await caretAtEnd(page, "Intro");
  return id;
}

runEditorJourney(async (page, app) => {
  await check("typing / lists every command; the menu and the page pass axe-core in both themes", async () => {
    await freshIntro(page, app, "Slash menu");
    await page.keyboard.type("/");
    await menu(page).waitFor(WAIT);
    assert.equal(await menu(page).locator('[role="option"]').count(), 21);
    await assertAccessibleBothThemes(page, "editor-tools-slash-menu");
    assert.equal(await highlighted(page), "Heading 1");
    await page.keyboard.press("ArrowUp");
    assert.equal(await highlighted(page), "Page break", "up from the first wraps to the last");
    await page.keyboard.press("ArrowDown");
    assert.equal(await highlighted(page), "Heading 1", "down from the last wraps to the first");
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached", ...WAIT });
    await page.keyboard.press("Backspace");
  });

  await check("Escape closes the menu and leaves the typed text; 'a/he' opens nothing", async () => {
    await freshIntro(page, app, "Escape");
    await page.keyboard.type("/div");
    await menu(page).waitFor(WAIT);
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached", ...WAIT });
    assert.match(await page.locator(".lumrae-editor-content p").first().innerText(), /Intro \/div$/);
    for (let i = 0; i < 4; i++) await page.keyboard.press("Backspace");
    await page.keyboard.type("a/he");
    await page.waitForFunction(() => document.querySelector(".lumrae-editor-content p")?.textContent.endsWith("a/he"), null, WAIT);
    assert.equal(await menu(page).count(), 0);
    for (let i = 0; i < 4; i++) await page.keyboard.press("Backspace");
  });

  await check("each of the 20 block commands inserted by keyboard, the query removed, stored and drawn again after a reload", async () => {
    const id = await freshIntro(page, app, "Slash commands");
    for (const [title, query] of COMMANDS) {
      await caretAtEnd(page, "Intro");
      await page.keyboard.type(`/${query}`);
      await menu(page).waitFor(WAIT);
      await highlight(page, title);
      await page.keyboard.press("Enter");
      await menu(page).waitFor({ state: "detached", ...WAIT });
    }
    const expected = COMMANDS.map(([, , type]) => type).filter(Boolean);
    const nodes = await storedWhen(page, id, "every inserted block stored", (ns) => {
      const types = typesOf(ns);
      return expected.every((t) => types.includes(t)) && types.filter((t) => t === "column").length === 2 && types.filter((t) => t === "todo").length === 3;
    });
    const intro = nodes.find((n) => n.type === "paragraph" && (n.children ?? []).some((c) => (c.text ?? "").startsWith("Intro")));
    assert.equal(intro.children.map((c) => c.text).join(""), "Intro ", "no query text is left");
    assert.deepEqual(nodes.filter((n) => n.type === "column").map((n) => n.columns).sort(), [2, 3]);

    await page.reload();
    await page.locator(".lumrae-editor-content .editor-page").first().waitFor(WAIT);
    for (const [title, selector] of Object.entries(DRAWN)) {
      await page.locator(`.lumrae-editor-content ${selector}`).first().waitFor({ state: "attached", ...WAIT }).catch(() => {
        throw new Error(`${title} (${selector}) not drawn after the reload`);
      });
    }
    assert.equal(await page.locator(".lumrae-editor-content .editor-todo").count(), 3);
  });

  await check("undo takes back an insertion together with its query, redo brings it back", async () => {
    await freshIntro(page, app, "Undo an insertion");
    const before = 0;
    await page.keyboard.type("/chart");
    await menu(page).waitFor(WAIT);
    await page.keyboard.press("Enter");
    await page.waitForFunction((n) => document.querySelectorAll(".lumrae-editor-content .chart-block-wrapper").length === n + 1, before, WAIT);
    await caretAtEnd(page, "Intro");
    await page.keyboard.press(`${MOD}+z`);
    await page.waitForFunction((n) => document.querySelectorAll(".lumrae-editor-content .chart-block-wrapper").length === n, before, WAIT);
    assert.match(await page.locator(".lumrae-editor-content p").first().innerText(), /Intro \/chart$/);
    await page.keyboard.press(`${MOD}+Shift+z`);
    await page.waitForFunction((n) => document.querySelectorAll(".lumrae-editor-content .chart-block-wrapper").length === n + 1, before, WAIT);
    assert.match(await page.locator(".lumrae-editor-content p").first().innerText(), /^Intro\s*$/);
  });

  await check("'/page' and Enter removes '/page' and starts a new page after the caret's page", async () => {
    const id = await freshIntro(page, app, "Page break");
    const pages = await page.locator(".lumrae-editor-content .editor-page").count();
    await page.keyboard.type("/page");
    await menu(page).waitFor(WAIT);
    assert.equal(await highlighted(page), "Page break");
    await page.keyboard.press("Enter");
    await page.waitForFunction((n) => document.querySelectorAll(".lumrae-editor-content .editor-page").length === n + 1, pages, WAIT);
    const nodes = await storedWhen(page, id, "the new page stored", (ns) => ns.filter((n) => n.type === "page").length === pages + 1);
    const texts = nodes.filter((n) => n.type === "text").map((n) => n.text);
    assert.ok(!texts.some((t) => t.includes("/page")), `no "/page" left: ${texts.join("|")}`);
  });
});
