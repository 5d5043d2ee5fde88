// The floating toolbar in the document editor, in Debian's Chromium against
// the real `lumra-ai --headless`: every mark, alignment, link (safe and
// unsafe address), colour, highlight, font, size, indent and clearing on a
// selection, each stored and drawn again after a reload; two paragraphs
// made Heading 2 by the block type field; bold, italic and underline from
// the command key and the toolbar reached from the keyboard; undo and redo.
// axe-core with the toolbar and its popup open.
"use strict";
const assert = require("node:assert/strict");

const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { openDocument, runEditorJourney } = require("./editor_documents.cjs");
const { check } = require("./harness.cjs");
const { WAIT, MOD, para, page: pageNode, doc, storedWhen, storedNodes, runsOf, selectWord, caretAtEnd } = require("./editor_tools_steps.cjs");

// One line per mark: the word "word" in it gets the mark.
const MARKS = [
  ["bold", 1, "Bold"],
  ["italic", 2, "Italic"],
  ["strikethrough", 4, "Strikethrough"],
  ["underline", 8, "Underline"],
  ["code", 16, "Inline code"],
  ["subscript", 32, "Subscript"],
  ["superscript", 64, "Superscript"],
  ["highlight", 128, "Highlight"],
];
// The command key's marks, each on a line of its own: the first line is then walked from the toolbar.
const SHORTCUTS = [
  ["b", "bold", 1, "Keys word here"],
  ["i", "italic", 2, "Italic keys word here"],
  ["u", "underline", 8, "Underline keys word here"],
];
const ALIGNS = [["left", "Align left"], ["center", "Align center"], ["right", "Align right"], ["justify", "Justify"]];
const LINES = [
  ...MARKS.map(([name]) => `Mark ${name} word here`),
  ...ALIGNS.map(([name]) => `Align ${name} line`),
  "Link safe word here",
  "Link unsafe word here",
  "Colour word here",
  "Clear word here",
  "Heading one",
  "Heading two",
  ...SHORTCUTS.map(([, , , line]) => line),
];

const toolbar = (page) => page.locator(".lumrae-toolbar");
const button = (page, name) => toolbar(page).getByRole("button", { name, exact: true });
// A line's text before its word "word": what the line's first run starts with once the word is marked.
const lead = (line) => line.slice(0, line.indexOf("word"));
const blockOf = (nodes, start) => nodes.find((n) => ["paragraph", "heading"].includes(n.type) && (n.children ?? []).some((c) => (c.text ?? "").startsWith(start)));

async function openMore(page) {
  if ((await page.locator(".lumrae-more-format").count()) === 0) await button(page, "More formatting").click();
  await page.locator(".lumrae-more-format").waitFor(WAIT);
}

runEditorJourney(async (page, app) => {
  const id = await openDocument(page, app, "Formatting", doc(pageNode(...LINES.map((l) => para(l)))));

  await check("each mark from the toolbar is stored on the selected word only", async () => {
    for (const [name, bit, title] of MARKS) {
      await selectWord(page, `Mark ${name} word here`, "word");
      await toolbar(page).getByRole("button", { name: new RegExp(`^${title}`) }).click();
      await page.waitForFunction((bit) => document.querySelector(`.lumrae-toolbar [aria-pressed="true"]`) !== null, bit, WAIT);
    }
    const nodes = await storedWhen(page, id, "every mark stored", (ns) => MARKS.every(([name, bit]) => {
      const block = blockOf(ns, `Mark ${name}`);
      return block && block.children.some((c) => c.text === "word" && c.format === bit);
    }));
    for (const [name] of MARKS) {
      const block = blockOf(nodes, `Mark ${name}`);
      assert.deepEqual(block.children.map((c) => c.text), [`Mark ${name} `, "word", " here"], `${name}: only the word is marked`);
    }
  });

  await check("the toolbar, with the popup open, passes axe-core in both themes", async () => {
    await selectWord(page, "Colour word here", "word");
    await assertAccessibleBothThemes(page, "editor-tools-toolbar");
    await openMore(page);
    await assertAccessibleBothThemes(page, "editor-tools-toolbar-more");
    await page.locator(".lumrae-colour").first().getByRole("button").first().click();
    await page.locator(".lumrae-colour__popup").waitFor(WAIT);
    await assertAccessibleBothThemes(page, "editor-tools-colour-picker");
    await page.keyboard.press("Escape");
    await page.locator(".lumrae-colour__popup").waitFor({ state: "detached", ...WAIT });
    await page.keyboard.press("Escape");
    await page.locator(".lumrae-more-format").waitFor({ state: "detached", ...WAIT });
  });

  await check("each alignment is stored on its line", async () => {
    for (const [name, title] of ALIGNS) {
      await selectWord(page, `Align ${name} line`, "line");
      await button(page, title).click();
    }
    await storedWhen(page, id, "every alignment stored", (ns) => ALIGNS.every(([name]) => blockOf(ns, `Align ${name}`)?.format === name));
  });

  await check("a safe address becomes a link; an unsafe one is refused in the dialog and links nothing", async () => {
    await selectWord(page, "Link safe word here", "word");
    await button(page, "Insert link").click();
    const field = page.getByRole("textbox", { name: "Link URL" });
    await field.waitFor(WAIT);
    assert.equal(await field.inputValue(), "https://");
    await assertAccessibleBothThemes(page, "editor-tools-link-dialog");
    await field.fill("https://example.org/report");
    await page.keyboard.press("Enter");
    await field.waitFor({ state: "detached", ...WAIT });

    await selectWord(page, "Link unsafe word here", "word");
    await button(page, "Insert link").click();
    await field.waitFor(WAIT);
    await field.fill("javascript:alert(document.cookie)");
    await page.keyboard.press("Enter");
    await page.getByRole("alert").filter({ hasText: "web and mail addresses" }).waitFor(WAIT);
    await page.getByRole("button", { name: "Cancel" }).click();
    await field.waitFor({ state: "detached", ...WAIT });

    const nodes = await storedWhen(page, id, "the safe link stored", (ns) => ns.some((n) => n.type === "link"));
    const links = nodes.filter((n) => n.type === "link");
    assert.equal(links.length, 1);
    assert.equal(links[0].url, "https://example.org/report");
    assert.equal(links[0].rel, "noreferrer");
    assert.equal(links[0].children[0].text, "word");
    assert.ok(blockOf(nodes, "Link safe").children.some((c) => c.type === "link"));
    // Inside the link the toolbar offers to take it off.
    await selectWord(page, "Link safe word here", "word");
    await button(page, "Remove link").waitFor(WAIT);
  });

  await check("text colour, highlight, font, size and indent from the popup are stored; a size set twice is one declaration", async () => {
    await selectWord(page, "Colour word here", "word");
    await openMore(page);
    const more = page.locator(".lumrae-more-format");
    await more.getByRole("button", { name: "Text color", exact: true }).click();
    await more.getByRole("button", { name: "#dc2626" }).click();
    await more.getByRole("button", { name: "Highlight", exact: true }).click();
    await more.getByRole("button", { name: "#bbf7d0" }).click();
    await more.getByRole("combobox", { name: "Font family" }).selectOption({ label: "Georgia" });
    await more.getByRole("combobox", { name: "Font size" }).selectOption("18");
    await more.getByRole("combobox", { name: "Font size" }).selectOption("24");
    await more.getByRole("button", { name: "Increase indent" }).click();
    const wordIn = (ns) => blockOf(ns, "Colour")?.children.find((c) => c.text === "word");
    const nodes = await storedWhen(page, id, "the style and indent stored", (ns) => /font-size: 24px/.test(wordIn(ns)?.style ?? "") && blockOf(ns, "Colour")?.indent === 1);
    assert.equal(wordIn(nodes).style, "color: #dc2626; background-color: #bbf7d0; font-family: Georgia, serif; font-size: 24px");
    await page.keyboard.press("Escape");
  });

  await check("Clear formatting takes off marks and styles and keeps the link", async () => {
    await selectWord(page, "Clear word here", "word");
    await toolbar(page).getByRole("button", { name: /^Bold/ }).click();
    await openMore(page);
    await page.locator(".lumrae-more-format").getByRole("button", { name: "Text color", exact: true }).click();
    await page.locator(".lumrae-more-format").getByRole("button", { name: "#3b82f6" }).click();
    await storedWhen(page, id, "the word styled", (ns) => blockOf(ns, "Clear")?.children.some((c) => c.text === "word" && c.format === 1 && /3b82f6/.test(c.style)));
    await page.locator(".lumrae-more-format").getByRole("button", { name: /Clear formatting/ }).click();
    await storedWhen(page, id, "the word plain again", (ns) => blockOf(ns, "Clear")?.children.every((c) => c.format === 0 && c.style === ""));
    // Clearing over a link leaves the link.
    await selectWord(page, "Link safe word here", "word");
    await openMore(page);
    await page.locator(".lumrae-more-format").getByRole("button", { name: /Clear formatting/ }).click();
    await page.keyboard.press("Escape");
    const nodes = await storedNodes(page, id);
    assert.equal(nodes.filter((n) => n.type === "link").length, 1);
  });

  await check("two paragraphs made Heading 2 by the block type field", async () => {
    await caretAtEnd(page, "Heading one");
    await page.keyboard.press("Home");
    await page.keyboard.press("Shift+ArrowDown");
    await page.keyboard.press("Shift+End");
    await toolbar(page).waitFor(WAIT);
    await toolbar(page).getByRole("combobox", { name: "Block type" }).selectOption("h2");
    await storedWhen(page, id, "both headings stored", (ns) => ["Heading one", "Heading two"].every((t) => blockOf(ns, t)?.type === "heading" && blockOf(ns, t)?.tag === "h2"));
  });

  await check("the keyboard reaches the toolbar: Ctrl/⌘+B, I and U mark, Alt+F10 enters it, the arrows walk it, Escape goes back", async () => {
    for (const [key, , , line] of SHORTCUTS) {
      await selectWord(page, line, "word");
      await page.keyboard.press(`${MOD}+${key}`);
    }
    await selectWord(page, "Keys word here", "word");
    await page.keyboard.press("Alt+F10");
    await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Block type", null, WAIT);
    await page.keyboard.press("Tab");
    // From Bold: the seven other marks, then Align left, then Align center.
    for (let i = 0; i < 9; i++) await page.keyboard.press("ArrowRight");
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Align center");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => document.activeElement?.classList.contains("lumrae-editor-content"), null, WAIT);
    const nodes = await storedWhen(page, id, "each key's mark stored, and the line centred", (ns) =>
      blockOf(ns, "Keys ")?.format === "center" && SHORTCUTS.every(([, , bit, line]) => blockOf(ns, lead(line))?.children.some((c) => c.text === "word" && c.format === bit)));
    for (const [key, , , line] of SHORTCUTS) {
      assert.deepEqual(blockOf(nodes, lead(line)).children.map((c) => c.text), [lead(line), "word", " here"], `${MOD}+${key}: only the word is marked`);
    }
  });

  await check("every format is still there after a reload, and drawn", async () => {
    await page.reload();
    await page.locator(".lumrae-editor-content .editor-page").first().waitFor(WAIT);
    const content = page.locator(".lumrae-editor-content");
    for (const sel of [".lumrae-bold", ".lumrae-italic", ".lumrae-strikethrough", ".lumrae-underline", ".lumrae-inline-code", ".lumrae-subscript", ".lumrae-superscript", ".lumrae-highlight"]) {
      assert.ok((await content.locator(sel).count()) > 0, `${sel} drawn`);
    }
    for (const [name] of ALIGNS) {
      const align = await content.locator("p", { hasText: `Align ${name} line` }).evaluate((p) => getComputedStyle(p).textAlign);
      assert.equal(align, name === "left" ? "left" : name);
    }
    assert.equal(await content.locator('a[href="https://example.org/report"]').count(), 1);
    const colour = content.locator("p", { hasText: "Colour word here" });
    const look = await colour.locator("span", { hasText: /^word$/ }).first().evaluate((s) => {
      const c = getComputedStyle(s);
      return [c.color, c.backgroundColor, c.fontFamily.split(",")[0], c.fontSize];
    });
    assert.deepEqual(look, ["rgb(220, 38, 38)", "rgb(187, 247, 208)", "Georgia", "24px"]);
    assert.ok(await colour.evaluate((p) => parseFloat(getComputedStyle(p).paddingInlineStart) > 0), "the indent is drawn");
    const cleared = await content.locator("p", { hasText: "Clear word here" }).evaluate((p) => p.querySelectorAll(".lumrae-bold, [style]").length);
    assert.equal(cleared, 0, "the cleared word has no mark or style");
    assert.equal(await content.locator("h2").count(), 2);
    for (const [key, name, , line] of SHORTCUTS) {
      const marked = await content.locator("p", { hasText: new RegExp(`^${line}$`) }).evaluate((p, name) => [...p.querySelectorAll(`.lumrae-${name}`)].map((s) => s.textContent), name);
      assert.deepEqual(marked, ["word"], `${MOD}+${key}: the ${name} word drawn`);
    }
  });

  await check("undo and redo after a mark, an alignment, a colour, a link, clearing and a heading", async () => {
    // What a format changes, without the typing format the editor keeps for where the caret was.
    const content = (ns) => JSON.stringify(ns[0], (k, v) => (k === "textFormat" || k === "textStyle" || k === "direction" ? undefined : v));
    const lastStored = async () => content(await storedNodes(page, id));
    const steps = [
      ["a mark", async () => { await selectWord(page, "Keys word here", "here"); await toolbar(page).getByRole("button", { name: "Strikethrough" }).click(); }],
      ["an alignment", async () => { await selectWord(page, "Keys word here", "here"); await button(page, "Align right").click(); }],
      ["a colour", async () => { await selectWord(page, "Keys word here", "here"); await openMore(page); await page.locator(".lumrae-more-format").getByRole("button", { name: "Text color", exact: true }).click(); await page.locator(".lumrae-more-format").getByRole("button", { name: "#10b981" }).click(); await page.keyboard.press("Escape"); }],
      ["a link", async () => { await selectWord(page, "Keys word here", "here"); await button(page, "Insert link").click(); const f = page.getByRole("textbox", { name: "Link URL" }); await f.fill("https://example.org/x"); await page.keyboard.press("Enter"); await f.waitFor({ state: "detached", ...WAIT }); }],
      ["clearing", async () => { await selectWord(page, "Keys word here", "word"); await openMore(page); await page.locator(".lumrae-more-format").getByRole("button", { name: /Clear formatting/ }).click(); await page.keyboard.press("Escape"); }],
      ["a heading", async () => { await selectWord(page, "Keys word here", "here"); await toolbar(page).getByRole("combobox", { name: "Block type" }).selectOption("h3"); }],
    ];
    for (const [what, act] of steps) {
      const before = await lastStored();
      await act();
      const changed = await storedWhen(page, id, `${what} stored`, (ns) => content(ns) !== before);
      const after = content(changed);
      await caretAtEnd(page, "Keys word");
      await page.keyboard.press(`${MOD}+z`);
      await storedWhen(page, id, `${what} undone`, (ns) => content(ns) === before);
      await page.keyboard.press(`${MOD}+Shift+z`);
      await storedWhen(page, id, `${what} redone`, (ns) => content(ns) === after);
    }
  });
});
