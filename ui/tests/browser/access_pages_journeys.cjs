// The library pages for keyboard and screen-reader users, in Debian's
// Chromium against the real `lumra-ai --headless` (no model server):
// axe-core over Documents, Notes, Tables and the document editor, each in
// its main states, menus and dialogs and in both themes (Diagrams,
// Projects, Library and the shell's menus are audited in their own
// journeys, every state of theirs included); then a keyboard walk of each page (the order Tab takes, a focus that shows,
// Escape closing what it opened and the focus going back, no trap).
// Screenshots go to LUMRA_SCREENSHOT_DIR when it is set.
"use strict";
const assert = require("node:assert/strict");

const { startApp, launchBrowser, openTab, invoke, results, setDiagnose, check, runJourneys, value } = require("./harness.cjs");
const { auditBothThemes, focused } = require("./access_audit.cjs");
const { typeCell } = require("./sheet_steps.cjs");

const WAIT = { timeout: 20000 };
const failWith = (error) => (route) => route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error }) });

// Tab from `start` round to `start` again (at most 60 presses), noting at
// each stop its name and whether the focus shows: an outline or a ring, or
// a look that changes when the focus leaves (a border turning the accent).
// Coming round is what shows there is no trap on the way. Transitions are
// stopped meanwhile, so each look is read as it ends.
async function tabWalk(page, start) {
  await page.addStyleTag({ content: "*, *::before, *::after { transition: none !important; animation: none !important; }" });
  await start.focus();
  const stop = await focused(page);
  await page.evaluate(() => {
    window.__walk = [];
  });
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press("Tab");
    const name = await page.evaluate(() => {
      const look = (el) => {
        const cs = getComputedStyle(el);
        return [cs.outlineStyle, cs.outlineWidth, cs.outlineColor, cs.boxShadow, cs.borderColor, cs.backgroundColor].join("|");
      };
      const last = window.__walk[window.__walk.length - 1];
      if (last) last.after = look(last.el);
      const el = document.activeElement;
      if (!el || el === document.body) {
        window.__walk.push({ el: document.body, name: "(body)", ring: false, seen: false, focused: "", after: "" });
        return "(body)";
      }
      const cs = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      const name = (el.getAttribute("aria-label") || el.textContent || el.getAttribute("placeholder") || el.tagName).trim().slice(0, 60);
      window.__walk.push({
        el,
        name,
        // A document's writing surface shows its caret where the focus is.
        ring: (cs.outlineStyle !== "none" && parseFloat(cs.outlineWidth) > 0) || cs.boxShadow !== "none" || el.isContentEditable,
        seen: r.width > 0 && r.height > 0 && cs.visibility !== "hidden" && Number(cs.opacity) > 0,
        focused: look(el),
      });
      return name;
    });
    if (name === stop) break;
  }
  return page.evaluate(() => window.__walk.map((w) => ({ name: w.name, shows: w.seen && (w.ring || (w.after !== undefined && w.after !== w.focused)) })));
}

// The expected names come in this order among the stops of the walk, and
// each shows its focus.
function assertInOrder(walk, expected, what) {
  const names = walk.map((w) => w.name);
  const places = expected.map((name) => {
    const i = names.indexOf(name);
    assert.ok(i >= 0, `${what}: ${name} never had the focus; walk: ${JSON.stringify(names)}`);
    return i;
  });
  assert.deepEqual([...places].sort((a, b) => a - b), places, `${what}: ${JSON.stringify(names)}`);
  const unseen = walk.filter((w) => expected.includes(w.name) && !w.shows).map((w) => w.name);
  assert.equal(unseen.length, 0, `${what}: focus not visible on ${JSON.stringify(unseen)}`);
}

// Opens with Enter from the focused opener, closes with Escape; the overlay
// leaves and the focus is back on the opener.
async function escapeReturns(page, opener, overlay, what) {
  await opener.focus();
  await page.keyboard.press("Enter");
  await overlay.waitFor(WAIT);
  await page.keyboard.press("Escape");
  await overlay.waitFor({ state: "detached", timeout: 5000 }).catch(async () => {
    await overlay.waitFor({ state: "hidden", timeout: 1000 });
  });
  // The focus comes back once the closing has run its course.
  const back = await opener
    .evaluate((el) => new Promise((resolve) => {
      const end = Date.now() + 2000;
      const poll = () => (el === document.activeElement || Date.now() > end ? resolve(el === document.activeElement) : setTimeout(poll, 50));
      poll();
    }));
  assert.ok(back, `${what}: after Escape the focus is on ${await focused(page)}`);
}

runJourneys(async () => {
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await openTab(context, app, "documents");
  setDiagnose(async () => page.evaluate(() => `${location.pathname}\n${document.body.innerText.slice(0, 800)}`));
  const go = async (route) => {
    await page.goto(`${app.url}${route}`);
    await page.waitForSelector('nav[aria-label="Main"]');
  };
  try {
    await page.waitForSelector('nav[aria-label="Main"]');

    await check("axe-core: Documents empty, failed, with documents in grid and list, its menu and dialogs, in both themes", async () => {
      const findings = [];
      await page.getByText("No documents yet").waitFor(WAIT);
      await auditBothThemes(page, "a11y-documents-empty", findings);

      await page.route("**/ipc/get_documents", failWith("The library is locked"));
      await page.reload();
      await page.getByText("The library is locked").waitFor(WAIT);
      await auditBothThemes(page, "a11y-documents-error", findings);
      await page.unroute("**/ipc/get_documents");

      await value(page, "create_document", { title: "Field notes", docType: "document", content: "<h1>Field notes</h1><p>Soil carbon at three depths.</p>" });
      await value(page, "create_document", { title: "", docType: "meeting_notes", content: "" });
      await page.reload();
      await page.locator(".docs-card").nth(1).waitFor(WAIT);
      await auditBothThemes(page, "a11y-documents-grid", findings);
      await page.getByRole("button", { name: "List view" }).click();
      await page.locator(".docs-list-item").nth(1).waitFor(WAIT);
      await auditBothThemes(page, "a11y-documents-list", findings);
      await page.getByRole("button", { name: "Grid view" }).click();

      await page.getByRole("button", { name: "Templates" }).click();
      await page.getByRole("menuitem", { name: "Meeting Notes" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-documents-templates", findings, { paint: true });
      await page.getByRole("button", { name: "Templates" }).click();

      await page.getByRole("button", { name: "Upload" }).click();
      await page.getByRole("dialog", { name: "Upload Document" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-documents-upload", findings, { paint: true });
      await page.getByRole("dialog", { name: "Upload Document" }).getByRole("button", { name: "Close" }).click();

      await page.locator(".docs-card").first().hover();
      await page.locator(".docs-card").first().getByRole("button", { name: "Delete document" }).click();
      await page.getByRole("dialog", { name: "Delete document?" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-documents-delete", findings, { paint: true });
      await page.getByRole("button", { name: "Cancel" }).click();
      assert.deepEqual(findings, [], JSON.stringify(findings, null, 1));
    });

    await check("axe-core: the editor with a document open, saving failed, and a document it cannot open, in both themes", async () => {
      const findings = [];
      const docs = await value(page, "get_documents");
      const field = docs.find((d) => d.title === "Field notes");
      await go(`editor/${encodeURIComponent(field.id)}`);
      await page.getByRole("textbox", { name: "Document" }).getByText("Soil carbon at three depths.").waitFor(WAIT);
      await auditBothThemes(page, "a11y-editor-open", findings);

      await page.route("**/ipc/update_document", failWith("The disk is full"));
      await page.getByRole("textbox", { name: "Document" }).getByText("Soil carbon at three depths.").click();
      await page.keyboard.type(" More.");
      await page.getByRole("status").filter({ hasText: "Not saved" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-editor-not-saved", findings);
      await page.unroute("**/ipc/update_document");

      await page.route("**/ipc/get_document", failWith("No such document"));
      await go("editor/missing");
      await page.getByText("No such document").waitFor(WAIT);
      await auditBothThemes(page, "a11y-editor-error", findings);
      await page.unroute("**/ipc/get_document");
      assert.deepEqual(findings, [], JSON.stringify(findings, null, 1));
    });

    await check("axe-core: Notes empty, failed (told with Retry, never as empty), with notes in grid and list, a note open, its menus, link popover and dialogs, in both themes", async () => {
      const findings = [];
      await go("notes");
      await page.getByText("No notes yet").waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-empty", findings);

      // A list that cannot be read says so, with Retry, and never claims there are no notes.
      await page.route("**/ipc/get_notes", failWith("The library is locked"));
      await page.reload();
      await page.getByRole("alert").filter({ hasText: "The library is locked" }).waitFor(WAIT);
      assert.equal(await page.getByText("No notes yet").count(), 0, "an unread list shown as empty");
      await auditBothThemes(page, "a11y-notes-error", findings);
      await page.unroute("**/ipc/get_notes");
      await page.getByRole("button", { name: "Retry" }).click();
      await page.getByText("No notes yet").waitFor(WAIT);
      assert.equal(await page.getByText("The library is locked").count(), 0);

      await value(page, "create_note", { title: "Seminar ideas", content: "<p>Ask about <strong>soil</strong> sampling.</p>" });
      await value(page, "create_note", { title: "", content: "<p>Quick thought on depth.</p>" });
      await page.reload();
      await page.locator(".notes-card").nth(1).waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-grid", findings);
      await page.getByRole("button", { name: "List view" }).click();
      await page.locator(".notes-row").nth(1).waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-list", findings);
      await page.getByRole("button", { name: "Grid view" }).click();

      await page.getByRole("button", { name: "All Types" }).click();
      await page.getByRole("menuitemradio", { name: "Idea" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-type-menu", findings, { paint: true });
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: "All Status" }).click();
      await page.getByRole("menuitemradio", { name: "Assigned", exact: true }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-status-menu", findings, { paint: true });
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: /Model Notes/ }).click();
      await page.getByPlaceholder("Instructions, preferences, and context the AI will always see...").waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-model-notes", findings);
      await page.getByRole("button", { name: /Model Notes/ }).click();

      await page.getByRole("button", { name: "Upload" }).click();
      await page.getByRole("dialog", { name: "Upload File as Note" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-upload", findings, { paint: true });
      await page.getByRole("dialog", { name: "Upload File as Note" }).getByRole("button", { name: "Close" }).click();

      await page.locator(".notes-card").filter({ hasText: "Seminar ideas" }).click();
      await page.locator(".notes-editor__content").getByText("sampling").waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-editor", findings);
      // The side chat beside the note.
      await page.getByRole("button", { name: "Ask AI" }).click();
      await page.getByRole("complementary", { name: "Ask AI — Notes" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-side-chat", findings, { paint: true });
      await page.getByRole("button", { name: "Close chat" }).click();
      await page.locator(".notes-editor__content").getByText("sampling").dblclick();
      await page.getByRole("button", { name: "Link" }).click();
      await page.getByPlaceholder("Paste or type a URL, e.g. https://example.com").waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-link", findings, { paint: true });
      await page.getByRole("button", { name: "Done" }).click();
      await page.locator(".notes-editor__assign").click();
      await page.getByRole("menuitemradio", { name: "Unassigned", exact: true }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-project-menu", findings, { paint: true });
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: "Delete", exact: true }).click();
      await page.getByRole("dialog", { name: "Delete note?" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-notes-delete", findings, { paint: true });
      await page.getByRole("button", { name: "Cancel" }).click();
      await page.getByRole("button", { name: "Back to notes" }).click();
      assert.deepEqual(findings, [], JSON.stringify(findings, null, 1));
    });

    await check("axe-core: Tables empty, failed, listed, a workbook with cells, its chart, find, menus, rule and upload dialogs, in both themes", async () => {
      const findings = [];
      await go("tables");
      await page.getByText("No spreadsheets yet").waitFor(WAIT);
      await auditBothThemes(page, "a11y-tables-empty", findings);

      await page.route("**/ipc/get_spreadsheets", failWith("The library is locked"));
      await page.reload();
      await page.getByText("The library is locked").waitFor(WAIT);
      await auditBothThemes(page, "a11y-tables-error", findings);
      await page.unroute("**/ipc/get_spreadsheets");
      await page.reload();

      await page.getByRole("button", { name: "+ New Table" }).click();
      await page.getByLabel("Title").fill("Budget");
      await typeCell(page, "A1", "Rent");
      await typeCell(page, "B1", "1200");
      await typeCell(page, "A2", "Food");
      await typeCell(page, "B2", "=B1/4");
      await page.locator('[data-cell="B2"]').click();
      await page.getByLabel("Cell editor").press("Escape");
      await page.waitForFunction(() => document.querySelector('[aria-label="Save state"]')?.textContent === "Saved", null, WAIT);
      await auditBothThemes(page, "a11y-tables-studio", findings);
      await page.getByRole("button", { name: "Sheet + Chart", exact: true }).click();
      await page.locator(".tables-chart .recharts-wrapper > svg").waitFor(WAIT);
      await auditBothThemes(page, "a11y-tables-chart", findings);
      await page.getByRole("button", { name: "Chart only", exact: true }).click();
      await auditBothThemes(page, "a11y-tables-chart-only", findings);
      await page.getByRole("button", { name: "Link to Document" }).click();
      await page.getByRole("dialog", { name: "Connect to Document" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-tables-chart-link", findings, { paint: true });
      await page.getByRole("dialog", { name: "Connect to Document" }).getByRole("button", { name: "Close" }).click();
      await page.getByRole("button", { name: "Sheet only", exact: true }).click();
      await page.locator('[data-cell="A3"]').click();
      await page.getByLabel("Cell editor").fill("=SUM(B1:B2)");
      await auditBothThemes(page, "a11y-tables-cell-editor", findings, { paint: true });
      await page.getByLabel("Cell editor").press("Escape");

      await page.getByRole("button", { name: "Export" }).click();
      await page.getByRole("menuitem", { name: "Export as Excel (.xlsx)" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-tables-export", findings, { paint: true });
      await page.keyboard.press("Escape");

      await page.getByRole("button", { name: "Find & replace" }).click();
      await page.getByLabel("Find", { exact: true }).fill("Food");
      await auditBothThemes(page, "a11y-tables-find", findings, { paint: true });
      await page.getByRole("button", { name: "Close" }).click();

      await page.locator('[data-row="1"]').click({ button: "right" });
      await page.getByRole("menuitem", { name: "Insert row" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-tables-menu", findings, { paint: true });
      await page.locator(".tables-toolbar").click({ position: { x: 5, y: 5 } });
      await page.mouse.move(0, 0);

      await page.getByRole("button", { name: "Conditional formatting & validation" }).click();
      await page.getByRole("dialog", { name: "Format rules & validation" }).waitFor(WAIT);
      await page.getByRole("button", { name: "+ Add rule" }).click();
      await page.getByRole("button", { name: "+ Add validation" }).click();
      await auditBothThemes(page, "a11y-tables-rules", findings, { paint: true });
      await page.keyboard.press("Escape");

      await page.getByLabel("Back to tables").click();
      await page.locator(".tables-entry").first().waitFor(WAIT);
      await auditBothThemes(page, "a11y-tables-library", findings);
      await page.getByRole("button", { name: "Delete Budget", exact: true }).click();
      await page.getByRole("dialog", { name: "Delete spreadsheet?" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-tables-delete", findings, { paint: true });
      await page.getByRole("button", { name: "Cancel" }).click();
      await page.getByRole("button", { name: "Upload File" }).click();
      await page.getByRole("dialog", { name: "Upload Data File" }).waitFor(WAIT);
      await auditBothThemes(page, "a11y-tables-upload", findings, { paint: true });
      await page.keyboard.press("Escape");
      assert.deepEqual(findings, [], JSON.stringify(findings, null, 1));
    });

    await check("keyboard: Tab walks each library page's controls in order with the focus shown, and goes on past the page", async () => {
      const nav = (name) => page.getByRole("navigation", { name: "Main" }).getByRole("button", { name, exact: true });
      const walks = [
        ["documents", "Documents", () => page.locator(".docs-card").nth(1).waitFor(WAIT),
          ["Grid view", "List view", "Search documents", "Upload", "New Document", "Templates", "Open Field notes", "Delete document"]],
        ["notes", "Notes", () => page.locator(".notes-card").nth(1).waitFor(WAIT),
          ["Grid view", "List view", "Search notes", "All Status", "All Types", "New Note", "Upload", "Open Seminar ideas", "Delete note"]],
        ["tables", "Tables", () => page.locator(".tables-entry").first().waitFor(WAIT),
          ["Grid view", "List view", "Search tables", "Upload File", "+ New Table", "Open Budget", "Delete Budget"]],
      ];
      for (const [route, name, ready, expected] of walks) {
        await go(route);
        await ready();
        const walk = await tabWalk(page, nav(name));
        assertInOrder(walk, expected, route);
        assert.equal(walk[walk.length - 1].name, name, `${route} never came round: ${JSON.stringify(walk.map((w) => w.name))}`);
      }
    });

    await check("keyboard: the open workbook's toolbar, formula bar, format bar, grid and sheets are walked in the order they are seen; Tab goes on past the grid", async () => {
      await go("tables");
      await page.getByRole("button", { name: "Open Budget" }).click();
      await page.locator('[data-cell="A1"]').waitFor(WAIT);
      const walk = await tabWalk(page, page.getByLabel("Back to tables"));
      assertInOrder(
        walk,
        ["Title", "Freeze rows", "Freeze cols", "Find & replace", "Merge cells", "Conditional formatting & validation", "Filter columns", "Import", "Export", "Print", "Formula bar", "Bold", "Number format 123", "Sheet", "Sheet 1", "Rename sheet Sheet 1", "Add sheet", "Assistant"],
        "workbook",
      );
      assert.equal(walk[walk.length - 1].name, "Back to tables", `never came round: ${JSON.stringify(walk.map((w) => w.name))}`);
    });

    await check("keyboard: the editor's back link and document are walked in order, and Tab leaves the document", async () => {
      const docs = await value(page, "get_documents");
      await go(`editor/${encodeURIComponent(docs.find((d) => d.title === "Field notes").id)}`);
      await page.getByRole("textbox", { name: "Document" }).waitFor(WAIT);
      const walk = await tabWalk(page, page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Documents", exact: true }));
      assertInOrder(walk, ["Back to documents", "Document"], "editor");
      assert.equal(walk[walk.length - 1].name, "Documents", `never came round: ${JSON.stringify(walk.map((w) => w.name))}`);
    });

    await check("keyboard: Escape closes every menu, popover and dialog of the library pages and the focus goes back to its opener", async () => {
      const cases = [
        ["documents", () => page.locator(".docs-card").nth(1).waitFor(WAIT), [
          ["Templates menu", () => page.getByRole("button", { name: "Templates" }), () => page.getByRole("menu")],
          ["upload dialog", () => page.getByRole("button", { name: "Upload" }), () => page.getByRole("dialog", { name: "Upload Document" })],
          ["delete confirmation", () => page.getByRole("button", { name: "Delete document" }).first(), () => page.getByRole("dialog", { name: "Delete document?" })],
        ]],
        ["notes", () => page.locator(".notes-card").nth(1).waitFor(WAIT), [
          ["status filter", () => page.getByRole("button", { name: "All Status" }), () => page.getByRole("menu")],
          ["type filter", () => page.getByRole("button", { name: "All Types" }), () => page.getByRole("menu")],
          ["upload dialog", () => page.getByRole("button", { name: "Upload" }), () => page.getByRole("dialog", { name: "Upload File as Note" })],
          ["delete confirmation", () => page.getByRole("button", { name: "Delete note" }).first(), () => page.getByRole("dialog", { name: "Delete note?" })],
        ]],
        ["tables", () => page.locator(".tables-entry").first().waitFor(WAIT), [
          ["delete confirmation", () => page.getByRole("button", { name: "Delete Budget", exact: true }), () => page.getByRole("dialog", { name: "Delete spreadsheet?" })],
          ["upload dialog", () => page.getByRole("button", { name: "Upload File" }), () => page.getByRole("dialog", { name: "Upload Data File" })],
        ]],
      ];
      for (const [route, ready, overlays] of cases) {
        await go(route);
        await ready();
        for (const [what, opener, overlay] of overlays) await escapeReturns(page, opener(), overlay(), `${route} ${what}`);
      }

      // A note open: its link popover, project menu and delete confirmation.
      await go("notes");
      await page.getByRole("button", { name: "Open Seminar ideas" }).click();
      await page.locator(".notes-editor__content").getByText("sampling").waitFor(WAIT);
      for (const [what, opener, overlay] of [
        ["link popover", page.getByRole("button", { name: "Link" }), page.getByPlaceholder("Paste or type a URL, e.g. https://example.com")],
        ["project menu", page.locator(".notes-editor__assign"), page.getByRole("menu")],
        ["delete confirmation", page.getByRole("button", { name: "Delete", exact: true }), page.getByRole("dialog", { name: "Delete note?" })],
      ]) await escapeReturns(page, opener, overlay, `note ${what}`);

      // A workbook open: find, the number formats and the rule dialog.
      await go("tables");
      await page.getByRole("button", { name: "Open Budget" }).click();
      await page.locator('[data-cell="A1"]').waitFor(WAIT);
      for (const [what, opener, overlay] of [
        ["find", page.getByRole("button", { name: "Find & replace" }), page.getByRole("dialog", { name: "Find and replace" })],
        ["number formats", page.getByRole("button", { name: /^Number format/ }), page.getByRole("menu")],
        ["rule dialog", page.getByRole("button", { name: "Conditional formatting & validation" }), page.getByRole("dialog", { name: "Format rules & validation" })],
        ["export menu", page.getByRole("button", { name: "Export" }), page.getByRole("menu")],
      ]) await escapeReturns(page, opener, overlay, `workbook ${what}`);

      // The grid's context menu takes the keyboard, walks with the arrows and
      // gives the focus back to the grid on Escape.
      const inGrid = () => page.evaluate(() => !!document.activeElement?.closest('[role="grid"]'));
      await page.locator('[data-cell="B1"]').click({ button: "right" });
      const menu = page.getByRole("menu", { name: "Sheet actions" });
      await menu.waitFor(WAIT);
      await page.keyboard.press("ArrowDown");
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Add / edit note");
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached", timeout: 5000 });
      assert.ok(await inGrid(), `after the menu's Escape the focus is on ${await focused(page)}`);

      // Tab walks the cells while one is selected; Escape lets go of the
      // selection and the next Tab leaves the grid.
      await page.locator('[data-cell="A1"]').click();
      await page.getByLabel("Cell editor").press("Escape");
      await page.locator('[role="grid"]').focus();
      await page.keyboard.press("Tab");
      assert.ok(await inGrid(), "Tab with a cell selected moves within the grid");
      await page.keyboard.press("Escape");
      await page.keyboard.press("Tab");
      assert.ok(!(await inGrid()), `after Escape, Tab stays in the grid (${await focused(page)})`);
    });
  } finally {
    await browser.close();
    app.stop();
  }
});
