// The Tables page walked as a user would, in Debian's Chromium against the
// real `lumra-ai --headless` on a fresh data folder: workbooks made, typed
// into and found again after a reload, the grid's keys, clipboard, fill,
// merge, sort and filters, the `sheet` address, saves that cannot land,
// a stored record that cannot be read, and a 100,000-cell workbook.
"use strict";
const assert = require("node:assert/strict");

const { startApp, launchBrowser, openTab, invoke, results, setDiagnose, check, shot, setTheme, runJourneys, until } = require("./harness.cjs");
const { cell, typeCell, selectCell, dataOf } = require("./sheet_steps.cjs");
const { bigWorkbook, ROWS } = require("./big_workbook.cjs");

const WAIT = { timeout: 20000 };

async function records(page) {
  const list = await invoke(page, "get_spreadsheets", {});
  assert.ok(list.ok, JSON.stringify(list));
  return list.v;
}

const cellsOf = (record) => dataOf(record).sheets[0].cells;

const cellText = (page, key) => cell(page, key).locator(".tg-cell__text").textContent();
const saveState = (page) => page.locator('[aria-label="Save state"]');

async function waitSaved(page) {
  await page.waitForFunction(() => document.querySelector('[aria-label="Save state"]')?.textContent === "Saved", null, WAIT);
}

async function newWorkbook(page, app, title) {
  await page.goto(`${app.url}tables`);
  await page.getByRole("button", { name: "+ New Table" }).click();
  await page.getByLabel("Title").fill(title);
  await cell(page, "A1").waitFor(WAIT);
}

async function recordTitled(page, title) {
  return until(`a record titled ${title}`, async () => (await records(page)).find((r) => r.title === title));
}

runJourneys(async () => {
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: app.url.replace(/\/$/, "") });
  const page = await openTab(context, app, "tables");
  setDiagnose(async () => `at ${page.url()}: ${(await page.locator("main").innerText().catch(() => "")).slice(0, 600)}`);
  try {
    await check("an empty library says so; a new table is typed into, stored and found again after a reload", async () => {
      await page.getByText("No spreadsheets yet").waitFor(WAIT);
      await page.getByRole("button", { name: "+ New Table" }).click();
      await page.getByLabel("Title").fill("Budget");
      await typeCell(page, "A1", "10");
      await typeCell(page, "A2", "32");
      await typeCell(page, "A3", "=SUM(A1:A2)");
      assert.equal(await cellText(page, "A3"), "42");
      await waitSaved(page);
      const stored = await records(page);
      assert.equal(stored.length, 1, "one workbook, however many saves");
      assert.equal(stored[0].title, "Budget");
      assert.equal(cellsOf(stored[0]).A3.raw, "=SUM(A1:A2)");
      await page.reload();
      await page.locator(".tables-entry", { hasText: "Budget" }).click();
      await cell(page, "A3").waitFor(WAIT);
      assert.equal(await cellText(page, "A3"), "42");
      await shot(page, "tables-studio-light");
      await setTheme(page, "dark");
      await shot(page, "tables-studio-dark");
      await setTheme(page, "light");
      await page.getByLabel("Back to tables").click();
      await page.locator(".tables-entry").first().waitFor(WAIT);
      await shot(page, "tables-library-light");
      await setTheme(page, "dark");
      await shot(page, "tables-library-dark");
      await setTheme(page, "light");
    });

    await check("keys move the selection, a typed key opens the editor, Delete empties the cell", async () => {
      await newWorkbook(page, app, "Keys");
      await selectCell(page, "B2");
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("ArrowRight");
      assert.equal(await page.locator(".tables-status__key").textContent(), "C3");
      await page.keyboard.type("xyz");
      await page.keyboard.press("Enter");
      assert.equal(await cellText(page, "C3"), "xyz");
      // Enter commits and walks down, as in every spreadsheet.
      assert.equal(await page.locator(".tables-status__key").textContent(), "C4");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("ArrowLeft");
      await page.keyboard.press("Tab");
      assert.equal(await page.locator(".tables-status__key").textContent(), "C3");
      await page.keyboard.press("Delete");
      assert.equal(await cellText(page, "C3"), "");
      await page.keyboard.press("Control+z");
      assert.equal(await cellText(page, "C3"), "xyz");
      await waitSaved(page);
      assert.equal(cellsOf(await recordTitled(page, "Keys")).C3.raw, "xyz");
    });

    await check("copy and paste through the page and the system clipboard; the fill handle continues a series", async () => {
      await newWorkbook(page, app, "Clipboard");
      await typeCell(page, "A1", "1");
      await typeCell(page, "A2", "2");
      await selectCell(page, "A1");
      await page.keyboard.press("Shift+ArrowDown");
      await page.keyboard.press("Control+c");
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "1\n2");
      await selectCell(page, "D5");
      await page.keyboard.press("Control+v");
      assert.deepEqual([await cellText(page, "D5"), await cellText(page, "D6")], ["1", "2"]);
      assert.equal(await page.locator(".tables-status__key").textContent(), "D6");
      // The fill handle of A1:A2 dragged down to A5.
      await selectCell(page, "A1");
      await page.keyboard.press("Shift+ArrowDown");
      const handle = await page.locator(".tg-fill").boundingBox();
      assert.ok(handle, "the selected cell shows the fill handle");
      const target = await cell(page, "A5").boundingBox();
      await page.mouse.move(handle.x + 3, handle.y + 3);
      await page.mouse.down();
      await page.mouse.move(target.x + 20, target.y + 10, { steps: 5 });
      await page.mouse.up();
      assert.deepEqual([await cellText(page, "A3"), await cellText(page, "A4"), await cellText(page, "A5")], ["3", "4", "5"]);
      await waitSaved(page);
      const cells = cellsOf(await recordTitled(page, "Clipboard"));
      assert.deepEqual(["A5", "D5", "D6"].map((k) => cells[k].raw), ["5", "1", "2"]);
    });

    await check("merge and unmerge with Ctrl+M", async () => {
      await newWorkbook(page, app, "Merges");
      await typeCell(page, "B2", "wide");
      await selectCell(page, "B2");
      await page.keyboard.press("Shift+ArrowRight");
      const single = (await cell(page, "B2").boundingBox()).width;
      await page.keyboard.press("Control+m");
      await until("a drawn merge", async () => (await cell(page, "B2").boundingBox()).width > single * 1.5);
      assert.equal(await cell(page, "C2").count(), 0, "the covered cell is not drawn");
      await waitSaved(page);
      let sheet = dataOf(await recordTitled(page, "Merges")).sheets[0];
      assert.deepEqual(sheet.mergedCells, [{ start: { col: 1, row: 1 }, end: { col: 2, row: 1 } }]);
      await page.keyboard.press("Control+m");
      await cell(page, "C2").waitFor(WAIT);
      await waitSaved(page);
      sheet = await until("the merge removed", async () => {
        const s = dataOf(await recordTitled(page, "Merges")).sheets[0];
        return (s.mergedCells ?? []).length === 0 && s;
      });
    });

    await check("a text drawn without a clip stays inside its cell; a longer one is cut with an ellipsis", async () => {
      // Wide glyphs repeated 2 to 10 times across A to I, plain, bold and bold at 16 px: whichever
      // the grid draws without a clip has to fit.
      const glyphs = ["W", "M", "@", "Ｗ", "漢", "😀", "0"];
      const formats = [undefined, { bold: true }, { bold: true, fontSize: 16 }];
      const cells = {};
      let row = 2;
      for (const glyph of glyphs) {
        for (const format of formats) {
          for (let n = 2; n <= 10; n++) cells[`${"ABCDEFGHI"[n - 2]}${row}`] = format ? { raw: glyph.repeat(n), format } : { raw: glyph.repeat(n) };
          row++;
        }
      }
      cells.D1 = { raw: "a long text that is cut short" };
      const stamp = new Date().toISOString();
      const data = { id: "fit", title: "Fit", sheets: [{ id: "s-fit", name: "Sheet 1", cells }], activeSheetId: "s-fit", createdAt: stamp, updatedAt: stamp };
      const made = await invoke(page, "create_spreadsheet_cmd", { title: "Fit", data, scopeId: null });
      assert.ok(made.ok, JSON.stringify(made));
      await page.goto(`${app.url}tables?sheet=${made.v.id}`);
      await cell(page, "D1").waitFor(WAIT);
      const drawn = await page.evaluate((keys) =>
        keys.map((key) => {
          const el = document.querySelector(`[data-cell="${key}"]`);
          const span = el.querySelector(".tg-cell__text");
          const range = document.createRange();
          range.selectNodeContents(span);
          const text = range.getBoundingClientRect();
          const box = el.getBoundingClientRect();
          return {
            key,
            clipped: el.classList.contains("tg-cell--clip"),
            inside: text.left >= box.left && text.right <= box.right - 1 && text.top >= box.top && text.bottom <= box.bottom,
            cut: span.scrollWidth > span.clientWidth && span.getBoundingClientRect().right <= box.right,
          };
        }),
      [...Object.keys(cells)]);
      const spilling = drawn.filter((d) => d.key !== "D1" && !d.clipped && !d.inside);
      assert.deepEqual(spilling, [], "unclipped texts inside their cells");
      assert.ok(drawn.filter((d) => !d.clipped).length >= glyphs.length * formats.length, "some texts go without a clip");
      assert.deepEqual(drawn.find((d) => d.key === "D1"), { key: "D1", clipped: true, inside: false, cut: true });
    });

    await check("sort by a header, filter a column, delete a row by its header while filtered", async () => {
      await newWorkbook(page, app, "Fruit");
      for (const [key, text] of [["A1", "Name"], ["A2", "pear"], ["A3", "apple"], ["A4", "fig"], ["B2", "3"], ["B3", "1"], ["B4", "2"]]) {
        await typeCell(page, key, text);
      }
      await page.locator('[data-col="0"]').click();
      assert.deepEqual([await cellText(page, "A2"), await cellText(page, "A3"), await cellText(page, "A4")], ["apple", "fig", "pear"]);
      assert.match(await page.locator('[data-col="0"]').textContent(), /A ▲/);
      assert.deepEqual([await cellText(page, "B2"), await cellText(page, "B4")], ["1", "3"], "rows move whole");
      await page.getByRole("button", { name: "Filter columns" }).click();
      await page.getByTitle("Filter A").fill("p");
      await until("filtered rows", async () => (await cell(page, "A3").count()) === 0);
      assert.equal(await cell(page, "A1").count(), 0, "the header row is filtered too");
      assert.deepEqual([await cellText(page, "A2"), await cellText(page, "A4")], ["apple", "pear"]);
      // Row 4 is the third drawn row: the action takes the sheet's index.
      await page.locator('[data-row="3"]').click({ button: "right" });
      await page.getByRole("menuitem", { name: "Delete row" }).click();
      await waitSaved(page);
      const cells = await until("row 4 deleted", async () => {
        const c = cellsOf(await recordTitled(page, "Fruit"));
        return !c.A4 && c;
      });
      assert.deepEqual([cells.A1.raw, cells.A2.raw, cells.A3.raw], ["Name", "apple", "fig"]);
      await page.getByTitle("Filter A").fill("");
      await page.getByRole("button", { name: "Filter columns" }).click();
    });

    await check("frozen lines stay drawn while the grid scrolls; one resize drag and one freeze edit are one undo step each", async () => {
      const cells = {};
      for (let r = 1; r <= 300; r++) for (const c of ["A", "B", "C"]) cells[`${c}${r}`] = { raw: `${c}${r}` };
      const made = await invoke(page, "create_spreadsheet_cmd", { title: "Frozen", data: { title: "Frozen", sheets: [{ id: "f", name: "Sheet 1", cells }] }, scopeId: null });
      assert.ok(made.ok, JSON.stringify(made));
      await page.goto(`${app.url}tables?sheet=${made.v.id}`);
      await cell(page, "A1").waitFor(WAIT);
      assert.equal(await cell(page, "A300").count(), 0, "rows out of view are not drawn");
      await page.getByLabel("Freeze rows").fill("2");
      await page.getByLabel("Freeze cols").fill("1");
      await page.evaluate(() => (document.querySelector(".tg-scroll").scrollTop = 1e6));
      await cell(page, "A300").waitFor(WAIT);
      const grid = await page.locator(".tg-scroll").boundingBox();
      const frozen = await cell(page, "B2").boundingBox();
      assert.ok(frozen && frozen.y >= grid.y && frozen.y < grid.y + 3 * 28 + 2, `row 2 stays under the headers: ${JSON.stringify(frozen)}`);
      await shot(page, "tables-frozen-light");
      // A drag of column B's edge in many moves.
      const edge = await page.locator('[data-col="1"] .tg-resize').boundingBox();
      await page.mouse.move(edge.x + 3, edge.y + 5);
      await page.mouse.down();
      await page.mouse.move(edge.x + 63, edge.y + 5, { steps: 12 });
      await page.mouse.up();
      await waitSaved(page);
      let sheet = dataOf((await records(page)).find((r) => r.id === made.v.id)).sheets[0];
      assert.equal(sheet.columnWidths["1"], 160);
      assert.deepEqual([sheet.frozenRows, sheet.frozenCols], [2, 1]);
      await page.getByRole("button", { name: "Undo" }).click();
      await waitSaved(page);
      sheet = dataOf((await records(page)).find((r) => r.id === made.v.id)).sheets[0];
      assert.equal(sheet.columnWidths?.["1"], undefined, "one undo takes back the whole drag");
      await page.getByRole("button", { name: "Undo" }).click();
      await waitSaved(page);
      sheet = dataOf((await records(page)).find((r) => r.id === made.v.id)).sheets[0];
      assert.deepEqual([sheet.frozenRows ?? 0, sheet.frozenCols ?? 0], [2, 0]);
    });

    await check("/tables?sheet= opens the listed workbook and leaves /tables; an unknown id leaves the library", async () => {
      const made = await invoke(page, "create_spreadsheet_cmd", { title: "Linked", data: { title: "Linked", sheets: [{ id: "s", name: "Sheet 1", cells: { A1: { raw: "linked" } } }] }, scopeId: null });
      assert.ok(made.ok, JSON.stringify(made));
      await page.goto(`${app.url}tables?sheet=${made.v.id}`);
      await cell(page, "A1").waitFor(WAIT);
      assert.equal(await page.getByLabel("Title").inputValue(), "Linked");
      assert.equal(await page.evaluate(() => location.pathname + location.search), "/tables");
      await page.goto(`${app.url}tables?sheet=no-such-id`);
      await page.getByRole("button", { name: "+ New Table" }).waitFor(WAIT);
      await page.waitForFunction(() => location.pathname + location.search === "/tables");
    });

    await check("a save whose record was deleted behind the page shows Not saved and makes no second workbook", async () => {
      const made = await invoke(page, "create_spreadsheet_cmd", { title: "Doomed", data: { title: "Doomed", sheets: [{ id: "s", name: "Sheet 1", cells: {} }] }, scopeId: null });
      assert.ok(made.ok, JSON.stringify(made));
      await page.goto(`${app.url}tables?sheet=${made.v.id}`);
      await page.getByLabel("Title").waitFor(WAIT);
      const before = (await records(page)).length;
      assert.ok((await invoke(page, "delete_spreadsheet_cmd", { id: made.v.id })).ok);
      await page.getByLabel("Title").fill("Doomed, edited");
      await page.waitForFunction(() => document.querySelector('[aria-label="Save state"]')?.textContent?.startsWith("Not saved"), null, WAIT);
      assert.ok((await saveState(page).textContent()).length > "Not saved".length, "the error is shown");
      await page.waitForTimeout(500);
      const after = await records(page);
      assert.equal(after.length, before - 1, "no workbook made in its place");
      assert.ok(!after.some((r) => r.title.startsWith("Doomed")));
    });

    await check("an unreadable record is listed beside the good ones and never written over; a failed delete puts it back", async () => {
      const bad = await invoke(page, "create_spreadsheet_cmd", { title: "Broken", data: "{not json", scopeId: null });
      assert.ok(bad.ok, JSON.stringify(bad));
      await page.goto(`${app.url}tables`);
      await page.locator(`[data-unreadable="${bad.v.id}"]`).waitFor(WAIT);
      assert.ok((await page.locator(".tables-entry[data-workbook]").count()) >= 3, "the good workbooks are listed");
      assert.equal(await page.getByText("No spreadsheets yet").count(), 0);
      await page.route("**/ipc/delete_spreadsheet_cmd", (route) =>
        route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: "store is busy" }) }),
      );
      await page.getByRole("button", { name: "Delete Budget", exact: true }).click();
      await page.getByRole("button", { name: "Delete", exact: true }).click();
      await page.getByRole("alert").filter({ hasText: "store is busy" }).waitFor(WAIT);
      await page.locator(".tables-entry", { hasText: "Budget" }).waitFor(WAIT);
      await page.unroute("**/ipc/delete_spreadsheet_cmd");
      const stored = (await records(page)).find((r) => r.id === bad.v.id);
      assert.equal(stored.data, "{not json", "the unreadable record is as it was");
      assert.ok((await records(page)).some((r) => r.title === "Budget"));
    });

    let bigId = null;
    await check("a 100,000-cell workbook: a windowed DOM, row 5,000 by scroll and by Find next, an edit at row 4,000 stored", async () => {
      const made = await invoke(page, "create_spreadsheet_cmd", { title: "Big ledger", data: bigWorkbook(), scopeId: null });
      assert.ok(made.ok, JSON.stringify(made).slice(0, 300));
      await page.goto(`${app.url}tables?sheet=${made.v.id}`);
      await cell(page, "A1").waitFor({ timeout: 30000 });
      const cellCount = () => page.evaluate(() => document.querySelectorAll("[data-cell]").length);
      assert.ok((await cellCount()) < 3000, `cells in the DOM: ${await cellCount()}`);
      // The first full pass follows the first paint.
      await page.waitForFunction(() => document.querySelector('[data-cell="B3"] .tg-cell__text')?.textContent === "6", null, { timeout: 30000 });
      assert.equal(await page.locator(".tables-status").locator("span").first().textContent(), "100000 cells");
      const scrollTo = (top, left) =>
        page.evaluate(([top, left]) => {
          const s = document.querySelector(".tg-scroll");
          s.scrollTop = top === "end" ? s.scrollHeight : top;
          s.scrollLeft = left === "end" ? s.scrollWidth : left;
        }, [top, left]);
      // Each drawn cell stands under its own column's header, whichever way the view last moved.
      const misplaced = () =>
        page.evaluate(() => {
          const heads = new Map([...document.querySelectorAll(".tg-colhead")].map((h) => [Number(h.dataset.col), h.getBoundingClientRect()]));
          const wrong = [];
          for (const el of document.querySelectorAll(".tg-layer--body [data-cell]")) {
            const head = heads.get(Number(el.getAttribute("aria-colindex")) - 1);
            const box = el.getBoundingClientRect();
            if (!head || Math.abs(head.left - box.left) > 1 || Math.abs(head.width - box.width) > 1) wrong.push(el.getAttribute("data-cell"));
          }
          return wrong.slice(0, 5);
        });
      for (const left of [700, 350, 1200, 0]) {
        await scrollTo(200, left);
        await page.waitForTimeout(100);
        assert.deepEqual(await misplaced(), [], `cells out of place at scrollLeft ${left}`);
      }
      await scrollTo("end", "end");
      await cell(page, `R${ROWS}`).waitFor(WAIT);
      assert.equal(await cellText(page, `R${ROWS}`), String((ROWS * (ROWS + 1)) / 2), "the running total at the last row");
      assert.equal(await cellText(page, `S${ROWS}`), "high");
      await scrollTo("end", 0);
      await cell(page, `A${ROWS}`).waitFor(WAIT);
      assert.ok((await cellCount()) < 3000, `cells in the DOM after scrolling: ${await cellCount()}`);
      await page.evaluate(() => (document.querySelector(".tg-scroll").scrollTop = 0));
      await cell(page, "A1").waitFor(WAIT);
      await page.keyboard.press("Control+f");
      await page.getByLabel("Find", { exact: true }).fill(`item ${ROWS}`);
      await page.getByRole("button", { name: "Find next" }).click();
      await cell(page, `T${ROWS}`).waitFor(WAIT);
      assert.equal(await page.locator(".tables-status__key").textContent(), `T${ROWS}`);
      const inView = await page.evaluate((key) => {
        const box = document.querySelector(`[data-cell="${key}"]`).getBoundingClientRect();
        const view = document.querySelector(".tg-scroll").getBoundingClientRect();
        return box.top >= view.top && box.bottom <= view.bottom + 1 && box.left >= view.left && box.right <= view.right + 1;
      }, `T${ROWS}`);
      assert.ok(inView, "Find next scrolls the cell into view");
      await page.getByLabel("Find", { exact: true }).fill("item 4000");
      await page.getByRole("button", { name: "Find next" }).click();
      await page.getByRole("button", { name: "Close" }).click();
      await typeCell(page, "T4000", "edited at 4000");
      await waitSaved(page);
      const stored = (await records(page)).find((r) => r.id === made.v.id);
      assert.equal(cellsOf(stored).T4000.raw, "edited at 4000");
      assert.equal(Object.keys(cellsOf(stored)).length, 100000);
      await shot(page, "tables-big-light");
      await setTheme(page, "dark");
      await shot(page, "tables-big-dark");
      await setTheme(page, "light");
      bigId = made.v.id;
    });

    await check("print draws every row of the 100,000-cell workbook, and the screen goes back to the lines in view", async () => {
      assert.ok(bigId, "the 100,000-cell workbook was made");
      await page.goto(`${app.url}tables?sheet=${bigId}`);
      await cell(page, "A1").waitFor({ timeout: 30000 });
      await page.emulateMedia({ media: "print" });
      // Drawing and laying out 100,000 cells takes about 8 s alone, several times that beside the rest of the suite.
      try {
        await page.waitForFunction((rows) => document.querySelectorAll(".tg-rowhead").length === rows, ROWS, { timeout: 150000 });
        const drawn = await page.evaluate(() => ({
          first: Boolean(document.querySelector('[data-cell="A1"]')),
          middle: Boolean(document.querySelector('[data-cell="T2500"]')),
          last: document.querySelector('[data-cell="R5000"] .tg-cell__text')?.textContent,
          toolbar: getComputedStyle(document.querySelector(".tables-toolbar")).display,
          scroll: getComputedStyle(document.querySelector(".tg-scroll")).overflowY,
        }));
        assert.deepEqual(drawn, { first: true, middle: true, last: String((ROWS * (ROWS + 1)) / 2), toolbar: "none", scroll: "visible" });
      } finally {
        await page.emulateMedia({ media: null });
      }
      // Taking them out again costs about as much.
      await page.waitForFunction(() => document.querySelectorAll("[data-cell]").length < 3000, null, { timeout: 150000 });
      assert.equal(await cell(page, `A${ROWS}`).count(), 0, "the last row is out of the DOM again");
    });
  } finally {
    await browser.close();
    app.stop();
  }
});
