// What the user types on the Tables page lands in the cell they meant, in
// Debian's Chromium against the real `lumra-ai --headless`: columns and
// rows typed with Enter and Tab, cells clicked in quick succession, ranges
// selected with Shift and by dragging, a formula filled down, and the
// formula bar keeping the focus; and two windows writing one workbook.
// Each is read back from the stored record.
"use strict";
const assert = require("node:assert/strict");

const { startApp, launchBrowser, openTab, invoke, setDiagnose, check, shot, shotBoth, runJourneys, until } = require("./harness.cjs");
const { cell, typeCell, selectCell, dataOf } = require("./sheet_steps.cjs");

const WAIT = { timeout: 20000 };

const cellText = (page, key) => cell(page, key).locator(".tg-cell__text").textContent();
const selectedKey = (page) => page.locator(".tables-status__key").textContent();

async function storedCells(page, id) {
  const list = await invoke(page, "get_spreadsheets", {});
  assert.ok(list.ok, JSON.stringify(list));
  const record = list.v.find((r) => r.id === id);
  return record ? dataOf(record).sheets[0].cells : null;
}

/** Waits until the stored workbook's cells hold these texts (an absent cell reads as the empty text). */
async function storedAs(page, id, expected) {
  const read = (cells) => Object.fromEntries(Object.keys(expected).map((k) => [k, cells?.[k]?.raw ?? ""]));
  let last = null;
  try {
    await until("the stored cells", async () => {
      last = read(await storedCells(page, id));
      return JSON.stringify(last) === JSON.stringify(expected);
    });
  } catch {
    assert.deepEqual(last, expected);
  }
}

/** A stored workbook opened in the studio: answers its id. */
async function openWorkbook(page, app, title, cells = {}) {
  const made = await invoke(page, "create_spreadsheet_cmd", { title, data: { title, sheets: [{ id: "s1", name: "Sheet 1", cells }] }, scopeId: null });
  assert.ok(made.ok, JSON.stringify(made));
  await page.goto(`${app.url}tables?sheet=${made.v.id}`);
  await cell(page, "A1").waitFor(WAIT);
  return made.v.id;
}

runJourneys(async () => {
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await openTab(context, app, "tables");
  setDiagnose(async () => `at ${page.url()}: ${(await page.locator("main").innerText().catch(() => "")).slice(0, 600)}`);
  try {
    await check("a column of ten values typed with Enter and a row of ten typed with Tab are all stored", async () => {
      const id = await openWorkbook(page, app, "Typed");
      const expected = {};
      await cell(page, "A1").click();
      await page.getByLabel("Cell editor").waitFor(WAIT);
      for (let r = 1; r <= 10; r++) {
        await page.keyboard.type(`down ${r}`);
        await page.keyboard.press("Enter");
        expected[`A${r}`] = `down ${r}`;
      }
      assert.equal(await selectedKey(page), "A11");
      await cell(page, "B12").click();
      await page.getByLabel("Cell editor").waitFor(WAIT);
      for (let c = 0; c < 10; c++) {
        const key = `${"BCDEFGHIJK"[c]}12`;
        await page.keyboard.type(`across ${c + 1}`);
        await page.keyboard.press("Tab");
        expected[key] = `across ${c + 1}`;
      }
      assert.equal(await selectedKey(page), "L12");
      // Tab never left the grid: the sheet kept its name and the page its address.
      assert.equal(await page.locator(".tables-tab__name").first().textContent(), "Sheet 1");
      assert.equal(await page.evaluate(() => location.pathname), "/tables");
      await storedAs(page, id, expected);
      await shot(page, "tables-typed-light");
    });

    await check("cells clicked 50 ms apart each keep their own value", async () => {
      const id = await openWorkbook(page, app, "Quick clicks");
      const expected = {};
      for (const [i, key] of ["F1", "F2", "F3", "G3", "G4", "F5", "H5", "H6"].entries()) {
        await cell(page, key).click();
        await page.keyboard.type(`q${i}`);
        await page.waitForTimeout(50);
        expected[key] = `q${i}`;
      }
      await cell(page, "A10").click();
      await storedAs(page, id, expected);
      for (const [key, text] of Object.entries(expected)) assert.equal(await cellText(page, key), text);
    });

    await check("Shift+click and a drag each select a range: the status bar sums it and no page text is selected", async () => {
      await openWorkbook(page, app, "Ranges", { A1: { raw: "1" }, A2: { raw: "2" }, B1: { raw: "3" }, B2: { raw: "4" }, C3: { raw: "10" } });
      await cell(page, "A1").click();
      await page.getByLabel("Cell editor").press("Escape");
      await cell(page, "B2").click({ modifiers: ["Shift"] });
      await page.locator(".tables-status", { hasText: "Sum: 10" }).waitFor(WAIT);
      assert.equal(await page.getByLabel("Cell editor").count(), 0, "Shift+click opens no editor");
      // A drag from A1 to C3 in small steps.
      const from = await cell(page, "A1").boundingBox();
      const to = await cell(page, "C3").boundingBox();
      await page.mouse.move(from.x + 10, from.y + 10);
      await page.mouse.down();
      await page.mouse.move(to.x + 10, to.y + 10, { steps: 8 });
      await page.mouse.up();
      await page.locator(".tables-status", { hasText: "Sum: 20" }).waitFor(WAIT);
      assert.equal(await page.locator(".tg-cell--range").count(), 9);
      assert.equal(await page.evaluate(() => String(window.getSelection())), "", "no page text selected");
      assert.equal(await page.getByLabel("Cell editor").count(), 0, "a drag opens no editor");
      await page.keyboard.press("Delete");
      for (const key of ["A1", "B2", "C3"]) assert.equal(await cellText(page, key), "");
      await page.keyboard.press("Control+z");
      assert.equal(await cellText(page, "C3"), "10");
    });

    await check("a formula filled down follows its rows", async () => {
      const id = await openWorkbook(page, app, "Fill", {
        B2: { raw: "2" }, C2: { raw: "3" }, B3: { raw: "4" }, C3: { raw: "5" }, B4: { raw: "6" }, C4: { raw: "7" },
      });
      await typeCell(page, "D2", "=B2*C2");
      await selectCell(page, "D2");
      const handle = await page.locator(".tg-fill").boundingBox();
      const target = await cell(page, "D4").boundingBox();
      await page.mouse.move(handle.x + 3, handle.y + 3);
      await page.mouse.down();
      await page.mouse.move(target.x + 20, target.y + 10, { steps: 5 });
      await page.mouse.up();
      await until("the filled values", async () => (await cellText(page, "D4")) === "42");
      assert.deepEqual([await cellText(page, "D2"), await cellText(page, "D3"), await cellText(page, "D4")], ["6", "20", "42"]);
      await storedAs(page, id, { D2: "=B2*C2", D3: "=B3*C3", D4: "=B4*C4" });
    });

    await check("the formula bar keeps the focus while typing; Tab puts its text into the cell and walks right", async () => {
      const id = await openWorkbook(page, app, "Bar", { B2: { raw: "4" } });
      await selectCell(page, "C2");
      const bar = page.getByLabel("Formula bar");
      await bar.click();
      await page.keyboard.type("=B2*10");
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Formula bar");
      assert.equal(await bar.inputValue(), "=B2*10");
      await page.keyboard.press("Tab");
      await until("C2 computed", async () => (await cellText(page, "C2")) === "40");
      assert.equal(await selectedKey(page), "D2");
      await bar.click();
      await page.keyboard.type("next");
      await page.keyboard.press("Enter");
      assert.equal(await selectedKey(page), "D3");
      await storedAs(page, id, { C2: "=B2*10", D2: "next" });
    });

    await check("two windows on one workbook: each edit is stored or its window shows Changed elsewhere, never lost without a word", async () => {
      const id = await openWorkbook(page, app, "Shared", { A1: { raw: "start" } });
      const other = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      try {
        const second = await openTab(other, app, `tables?sheet=${id}`);
        await cell(second, "A1").waitFor(WAIT);
        const conflictIn = (p) => p.getByRole("alert").filter({ hasText: "Changed elsewhere" });
        // The first window edits C1 and it is stored.
        await typeCell(page, "C1", "from the first");
        await storedAs(page, id, { A1: "start", C1: "from the first" });
        // The second, reading the workbook from before that, edits D1: refused, kept on its page, and said so.
        await typeCell(second, "D1", "from the second");
        await conflictIn(second).waitFor(WAIT);
        assert.equal(await cellText(second, "D1"), "from the second");
        await storedAs(page, id, { C1: "from the first", D1: "" });
        await shotBoth(second, "tables-conflict");
        // Reload: the stored workbook opens with the first window's edit; the second's is kept as a workbook of its own.
        await conflictIn(second).getByRole("button", { name: "Reload (keep mine as a copy)" }).click();
        await until("the stored C1 shown", async () => (await cellText(second, "C1")) === "from the first");
        assert.equal(await conflictIn(second).count(), 0);
        const copy = await until("the kept copy", async () => {
          const list = await invoke(page, "get_spreadsheets", {});
          return list.ok && list.v.find((r) => r.title === "Shared (your version)");
        });
        assert.equal(dataOf(copy).sheets[0].cells.D1.raw, "from the second");
        // The second now writes over the stored workbook, checked against it; the first, behind it again, is refused and says so.
        await typeCell(second, "F1", "second again");
        await storedAs(page, id, { C1: "from the first", F1: "second again" });
        await typeCell(page, "E1", "first again");
        await conflictIn(page).waitFor(WAIT);
        await storedAs(page, id, { E1: "", F1: "second again" });
        // Keep mine: written over, as chosen.
        await conflictIn(page).getByRole("button", { name: "Keep mine (write over it)" }).click();
        await storedAs(page, id, { C1: "from the first", E1: "first again", F1: "" });
        await page.locator('[aria-label="Save state"]', { hasText: "Saved" }).waitFor(WAIT);
        assert.equal(await conflictIn(page).count(), 0);
      } finally {
        await other.close();
      }
    });
  } finally {
    await browser.close();
    app.stop();
  }
});
