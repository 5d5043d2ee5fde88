// The side panels of the document editor, in Debian's Chromium against the
// real `lumra-ai --headless`: each Insert button once, the Format panel's
// text styles and lists, the Page panel's settings, find and replace over
// three pages with the command key toggling the bar and Escape hiding it,
// the outline scrolling to its heading, undo and redo, and Tab walking from
// the page's controls into an open panel. axe-core with each panel open, in
// both themes.
"use strict";
const assert = require("node:assert/strict");

const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { openDocument, runEditorJourney } = require("./editor_documents.cjs");
const { check, value, until } = require("./harness.cjs");
const { WAIT, MOD, REDO_KEYS, para, heading, page: pageNode, doc, storedWhen, storedNodes, typesOf, caretAtEnd } = require("./editor_tools_steps.cjs");

const panel = (page, id) => page.locator(`#lumrae-panel-${id}`);
const topButton = (page, label) => page.locator(".lumrae-topbar").getByRole("button", { name: new RegExp(`^(Hide )?${label}$`) });

async function openPanel(page, id, label) {
  if ((await panel(page, id).count()) === 0) await topButton(page, label).click();
  await panel(page, id).waitFor(WAIT);
}

// The Insert panel's buttons, by tab, with the stored types each leaves.
const INSERTS = [
  ["Media", "Image", ["image-block"]],
  ["Media", "Rectangle", ["shape-block"]],
  ["Media", "Circle", ["shape-block"]],
  ["Media", "Line", ["shape-block"]],
  ["Media", "Callout", ["shape-block"]],
  ["Data", "Chart", ["chart-block"]],
  ["Data", "Flowchart", ["diagram-block"]],
  ["Data", "Table", ["table-block"]],
  ["Data", "Spreadsheet", ["table-block"]],
  ["Data", "Equation", ["math-block"]],
  ["Structure", "Divider", ["divider"]],
  ["Structure", "Callout", ["callout"]],
  ["Structure", "Toggle", ["toggle"]],
  ["Structure", "2 columns", ["column"]],
  ["Structure", "3 columns", ["column"]],
  ["Content", "Code block", ["code-block"]],
  ["Content", "Table of contents", ["toc"]],
  ["Content", "Todo list", ["todo", "todo", "todo"]],
];

// What holds the focus, as "<tag> <accessible name>" (its label, else its text).
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return `${el.tagName.toLowerCase()} ${el.getAttribute("aria-label") || el.textContent.trim()}`;
  });

// Where the focus stands after each of `count` presses of `key`.
async function focusWalk(page, count, key = "Tab") {
  const stops = [];
  for (let i = 0; i < count; i++) {
    await page.keyboard.press(key);
    stops.push(await focused(page));
  }
  return stops;
}

const count = (types, t) => types.filter((x) => x === t).length;

runEditorJourney(async (page, app) => {
  await check("each Insert button once, at the caret, without taking the focus from the text; axe-core on every tab", async () => {
    const sheet = await value(page, "create_spreadsheet_cmd", {
      title: "Budget",
      data: { sheets: [{ id: "s1", name: "Sheet 1", cells: { A1: { value: "Item" }, A2: { value: "Rent" } } }] },
    });
    const id = await openDocument(page, app, "Insert panel", doc(pageNode(para("Intro"))));
    // The Insert panel opens on Media.
    await openPanel(page, "insert", "Insert blocks");
    assert.equal(await panel(page, "insert").getByRole("tab", { selected: true }).textContent(), "Media");
    const audited = new Set();
    const expected = {};
    for (const [tab, label, types] of INSERTS) {
      await panel(page, "insert").getByRole("tab", { name: tab }).click();
      if (!audited.has(tab)) {
        audited.add(tab);
        await assertAccessibleBothThemes(page, `editor-tools-insert-${tab.toLowerCase()}`);
      }
      await caretAtEnd(page, "Intro");
      await panel(page, "insert").getByRole("button", { name: label, exact: true }).click();
      for (const t of types) expected[t] = (expected[t] ?? 0) + 1;
      // The press left the focus in the text.
      assert.equal(await page.evaluate(() => document.activeElement?.closest(".lumrae-sidebar") === null), true, `${label}: the focus stayed out of the panel`);
    }
    const nodes = await storedWhen(page, id, "every inserted block stored", (ns) => {
      const types = typesOf(ns);
      return Object.entries(expected).every(([t, n]) => count(types, t) >= n);
    });
    const shapes = nodes.filter((n) => n.type === "shape-block").map((n) => n.payload.kind).sort();
    assert.deepEqual(shapes, ["callout", "circle", "line", "rounded-rect"]);
    const tables = nodes.filter((n) => n.type === "table-block").map((n) => n.payload.spreadsheetId).sort();
    assert.deepEqual(tables, ["", sheet.id].sort(), "one unbound table, one bound to the library's spreadsheet");
    const equation = nodes.find((n) => n.type === "math-block");
    assert.deepEqual(equation.payload, { mode: "block", expression: "E = mc^2" });
    assert.deepEqual(nodes.filter((n) => n.type === "column").map((n) => n.columns).sort(), [2, 3]);

    // An insertion from the panel is one undo step.
    const before = await storedWhen(page, id, "the document", () => true);
    await caretAtEnd(page, "Intro");
    await panel(page, "insert").getByRole("tab", { name: "Structure" }).click();
    await panel(page, "insert").getByRole("button", { name: "Toggle", exact: true }).click();
    await storedWhen(page, id, "one more toggle", (ns) => count(typesOf(ns), "toggle") === count(typesOf(before), "toggle") + 1);
    await caretAtEnd(page, "Intro");
    await page.keyboard.press(`${MOD}+z`);
    await storedWhen(page, id, "the toggle undone", (ns) => count(typesOf(ns), "toggle") === count(typesOf(before), "toggle"));
    await page.keyboard.press(`${MOD}+Shift+z`);
    await storedWhen(page, id, "the toggle redone", (ns) => count(typesOf(ns), "toggle") === count(typesOf(before), "toggle") + 1);
  });

  await check("the Format panel sets text styles on the selected blocks and makes and removes lists; undo and redo; Tab from the top bar passes the text and walks the panel", async () => {
    const id = await openDocument(page, app, "Format panel", doc(pageNode(para("First line"), para("Second line"))));
    await openPanel(page, "format", "Format");
    await assertAccessibleBothThemes(page, "editor-tools-format-panel");
    await caretAtEnd(page, "First line");
    await page.keyboard.press("Home");
    await page.keyboard.press("Shift+ArrowDown");
    await page.keyboard.press("Shift+End");
    await panel(page, "format").getByRole("button", { name: "Heading 1" }).click();
    const headed = await storedWhen(page, id, "both lines Heading 1", (ns) => ns.filter((n) => n.type === "heading" && n.tag === "h1").length === 2);
    await panel(page, "format").getByRole("button", { name: "• Bulleted list" }).click();
    await storedWhen(page, id, "a bulleted list", (ns) => ns.some((n) => n.type === "list" && n.listType === "bullet"));
    await page.keyboard.press(`${MOD}+z`);
    await storedWhen(page, id, "the list undone", (ns) => JSON.stringify(ns) === JSON.stringify(headed));
    await page.keyboard.press(`${MOD}+Shift+z`);
    await storedWhen(page, id, "the list redone", (ns) => ns.some((n) => n.type === "list" && n.listType === "bullet"));
    await panel(page, "format").getByRole("button", { name: "Remove list" }).click();
    await storedWhen(page, id, "the list removed", (ns) => !ns.some((n) => n.type === "list"));

    // From the top bar's Format button the focus goes on through the bar and the text, then into the panel in its order.
    await caretAtEnd(page, "Second line");
    await topButton(page, "Format").focus();
    for (let i = 0; i < 10 && (await focused(page)) !== "div Document"; i++) await page.keyboard.press("Tab");
    assert.equal(await focused(page), "div Document", "Tab from the top bar reaches the text");
    const stops = ["Hide panel", "Heading 1", "Heading 2", "Heading 3", "Quote", "Paragraph", "• Bulleted list", "1. Numbered list", "Remove list"].map((n) => `button ${n}`);
    assert.deepEqual(await focusWalk(page, stops.length), stops);
    assert.deepEqual(await focusWalk(page, 4, "Shift+Tab"), stops.slice(4, 8).reverse());
    // Enter on a style sets it on the text's selection, and the focus stays on the style.
    await page.keyboard.press("Enter");
    const blocks = await storedWhen(page, id, "the second line a quote", (ns) => ns.some((n) => n.type === "quote"));
    assert.deepEqual(blocks.filter((n) => ["paragraph", "heading", "quote"].includes(n.type)).map((n) => [n.type, n.children.map((c) => c.text).join("")]), [["paragraph", "First line"], ["quote", "Second line"]]);
    assert.equal(await focused(page), "button Quote");
  });

  await check("the Page panel opens on the page in focus and passes axe-core; its changes are undone and redone from the keyboard, the panel showing each", async () => {
    const id = await openDocument(page, app, "Page panel", doc(pageNode(para("Page line"))));
    await openPanel(page, "page", "Page settings");
    const settings = panel(page, "page");
    await settings.getByText("Page setup").waitFor(WAIT);
    await assertAccessibleBothThemes(page, "editor-tools-page-panel");
    const landscape = settings.getByRole("button", { name: "Landscape" });
    const top = settings.getByRole("spinbutton", { name: "Top" });
    const header = settings.getByRole("textbox", { name: "Header text" });
    // Each change: how it is made, whether the stored page has it, whether the panel shows it.
    const changes = [
      ["the orientation", () => landscape.click(), (p) => p.orientation === "landscape", async () => (await landscape.getAttribute("aria-pressed")) === "true"],
      ["the top margin", () => top.fill("120"), (p) => p.margins?.top === 120, async () => (await top.inputValue()) === "120"],
      ["the header", () => header.fill("Draft"), (p) => p.headerText === "Draft", async () => (await header.inputValue()) === "Draft"],
    ];
    // The stored first page has the first `n` changes and none after.
    const hasFirst = (n) => (ns) => {
      const settingsOf = ns.find((x) => x.type === "page").page;
      return changes.every(([, , stored], i) => stored(settingsOf) === i < n);
    };
    await caretAtEnd(page, "Page line");
    for (const [i, [what, make, , shown]] of changes.entries()) {
      await make();
      await storedWhen(page, id, `${what} stored`, hasFirst(i + 1));
      assert.ok(await shown(), `the panel shows ${what}`);
    }
    await caretAtEnd(page, "Page line");
    for (let n = changes.length - 1; n >= 0; n--) {
      const [what, , , shown] = changes[n];
      await page.keyboard.press(`${MOD}+z`);
      await storedWhen(page, id, `${what} undone`, hasFirst(n));
      await until(`the panel showing ${what} undone`, async () => !(await shown()));
    }
    for (const [n, [what, , , shown]] of changes.entries()) {
      const key = REDO_KEYS[n % REDO_KEYS.length];
      await page.keyboard.press(key);
      await storedWhen(page, id, `${what} redone with ${key}`, hasFirst(n + 1));
      await until(`the panel showing ${what} again`, shown);
    }
  });

  // Three chapters long enough to fill more than three pages (the reflow
  // keeps what fits together), a fox at the start, none in the middle and
  // one at the very end.
  const filler = (chapter, n) => Array.from({ length: 30 }, (_, i) => para(`Line ${i + 1} of chapter ${chapter}: the quick brown dog walks along the river while the ${n}.`));
  const threePages = doc(
    pageNode(heading("h1", "Chapter one"), para("The fox ran. Another fox here."), ...filler("one", "sun rises")),
    pageNode(heading("h2", "Chapter two"), ...filler("two", "rain falls")),
    pageNode(heading("h1", "Chapter three"), ...filler("three", "wind turns"), para("Last fox of the story.")),
  );
  // The page (from 1) each drawn heading stands on.
  const headingPages = (page) =>
    page.evaluate(() => {
      const pages = [...document.querySelectorAll(".lumrae-editor-content .editor-page")];
      return [...document.querySelectorAll(".lumrae-editor-content h1, .lumrae-editor-content h2")].map((h) => [h.textContent, pages.indexOf(h.closest(".editor-page")) + 1]);
    });

  await check("find and replace over three pages: the command key toggles the bar, Escape hides it; Tab walks the bar and the keyboard finds", async () => {
    const id = await openDocument(page, app, "Find", threePages);
    await caretAtEnd(page, "Chapter one");
    await page.keyboard.press("Home");
    await page.keyboard.press(`${MOD}+f`);
    await panel(page, "find").waitFor(WAIT);
    const field = panel(page, "find").getByRole("textbox", { name: "Find" });
    await field.waitFor(WAIT);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Find", "the find field has the focus");
    await assertAccessibleBothThemes(page, "editor-tools-find-panel");
    // The key toggles the bar while the panel stays open.
    await page.keyboard.press(`${MOD}+f`);
    await panel(page, "find").locator(".docs-find-bar").waitFor({ state: "detached", ...WAIT });
    assert.equal(await panel(page, "find").count(), 1);
    await page.keyboard.press(`${MOD}+f`);
    await field.waitFor(WAIT);
    // From the text, Tab walks the panel in its order, and Shift+Tab walks back to the field.
    await caretAtEnd(page, "Chapter one");
    await page.keyboard.press("Home");
    const stops = ["button Hide panel", "button Hide search", "input Find", "input Replace", "button Find", "button Replace", "button All", "button Close the find bar"];
    assert.deepEqual(await focusWalk(page, stops.length), stops);
    assert.deepEqual(await focusWalk(page, 5, "Shift+Tab"), stops.slice(2, 7).reverse());
    await field.fill("FOX");
    await page.keyboard.press("Enter");
    const status = panel(page, "find").getByRole("status");
    await status.filter({ hasText: "1 of 3" }).waitFor(WAIT);
    // The Find button, reached with Tab, finds the next with Enter.
    assert.deepEqual(await focusWalk(page, 2), ["input Replace", "button Find"]);
    await page.keyboard.press("Enter");
    await status.filter({ hasText: "2 of 3" }).waitFor(WAIT);
    await panel(page, "find").getByRole("button", { name: "Find", exact: true }).click();
    await status.filter({ hasText: "3 of 3" }).waitFor(WAIT);
    // The third match is on the third page, brought into view.
    const inView = await page.evaluate(() => {
      const p = [...document.querySelectorAll(".lumrae-editor-content p")].find((e) => e.textContent.startsWith("Last fox"));
      const r = p.getBoundingClientRect();
      return r.top >= 0 && r.bottom <= window.innerHeight;
    });
    assert.ok(inView, "the third page's match is in view");
    await panel(page, "find").getByRole("textbox", { name: "Replace" }).fill("cat");
    await panel(page, "find").getByRole("button", { name: "Replace", exact: true }).click();
    await storedWhen(page, id, "the third fox replaced", (ns) => ns.some((n) => n.type === "text" && n.text.startsWith("Last cat")));
    await panel(page, "find").getByRole("button", { name: "All", exact: true }).click();
    await status.filter({ hasText: "2 replaced" }).waitFor(WAIT);
    const nodes = await storedWhen(page, id, "every fox replaced", (ns) => !ns.some((n) => n.type === "text" && /fox/i.test(n.text)));
    const paragraphs = nodes.filter((n) => n.type === "paragraph").map((p) => (p.children ?? []).map((c) => c.text).join(""));
    assert.ok(paragraphs.includes("The cat ran. Another cat here."));
    assert.ok(paragraphs.includes("Last cat of the story."));
    assert.ok(nodes.filter((n) => n.type === "page").length >= 3, "the text spans three pages or more");
    // Undo takes back the replace-all in one step.
    await caretAtEnd(page, "Chapter one");
    await page.keyboard.press(`${MOD}+z`);
    await storedWhen(page, id, "the replace-all undone", (ns) => ns.some((n) => n.type === "text" && n.text === "The fox ran. Another fox here."));
    await page.keyboard.press(`${MOD}+Shift+z`);
    await storedWhen(page, id, "the replace-all redone", (ns) => ns.some((n) => n.type === "text" && n.text === "The cat ran. Another cat here."));
    // Escape hides the bar and gives the text the focus.
    await field.click();
    await page.keyboard.press("Escape");
    await panel(page, "find").locator(".docs-find-bar").waitFor({ state: "detached", ...WAIT });
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains("lumrae-editor-content")), true);
  });

  await check("the outline lists each page's headings and a click scrolls its heading to the top", async () => {
    await openDocument(page, app, "Outline", threePages);
    await page.locator(".lumrae-editor-content .editor-page").nth(2).waitFor(WAIT);
    await openPanel(page, "outline", "Outline");
    const items = panel(page, "outline").locator(".lumrae-outline-item");
    await items.nth(2).waitFor(WAIT);
    assert.deepEqual(await items.allTextContents(), ["Chapter one", "Chapter two", "Chapter three"]);
    const where = await headingPages(page);
    assert.equal(new Set(where.map(([, p]) => p)).size, 3, `the headings stand on three pages: ${JSON.stringify(where)}`);
    assert.deepEqual(await panel(page, "outline").locator(".lumrae-panel-label").allTextContents(), where.map(([, p]) => `Page ${p}`));
    assert.deepEqual(await items.evaluateAll((els) => els.map((e) => e.dataset.level)), ["1", "2", "1"]);
    await assertAccessibleBothThemes(page, "editor-tools-outline-panel");
    await items.nth(2).click();
    // The scroll is smooth: wait until the heading stands at the top of the canvas.
    await page.waitForFunction(() => {
      const h = [...document.querySelectorAll(".lumrae-editor-content h1")].find((e) => e.textContent === "Chapter three");
      const canvas = h.closest(".lumrae-canvas");
      const top = h.getBoundingClientRect().top - canvas.getBoundingClientRect().top;
      return Math.abs(top) < 40;
    }, null, WAIT);
    // The outline follows a heading renamed by typing in it (a key in a paragraph reads nothing), and the undo.
    await caretAtEnd(page, "Chapter two");
    await page.keyboard.type(" and a half");
    await until("the outline to show the renamed heading", async () => (await items.allTextContents())[1] === "Chapter two and a half");
    await caretAtEnd(page, "Chapter three");
    await page.keyboard.press("Enter");
    await page.keyboard.type("Text after");
    assert.deepEqual(await items.allTextContents(), ["Chapter one", "Chapter two and a half", "Chapter three"]);
    // Undo step by step (typing may make one step or several) until the heading's name is back.
    await until("the outline to show the heading's name put back by the undo", async () => {
      if ((await items.allTextContents())[1] === "Chapter two") return true;
      await page.keyboard.press(`${MOD}+z`);
      return false;
    });
  });
});
