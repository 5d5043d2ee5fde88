// The Tables page's imports and exports walked as a user would, in Debian's
// Chromium against the real `lumra-ai --headless` on a fresh data folder:
// a CSV dropped on the library and chosen with Import, the CSV and Excel
// downloads read back, printing, and the upload dialog answered by the
// stand-in model server (only inside a private network: the model ports
// are fixed). Screenshots go to LUMRA_SCREENSHOT_DIR when set.
//   LUMRA_STANDIN     the stand-in model server
//   LUMRA_BLOCKRELAY  the relay
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const { startApp, stopAppGently, launchBrowser, openTab, invoke, results, setDiagnose, check, shot, Skip, runJourneys, scriptedModelFolder, value, until, waitForModel, shotBoth, standInModelEnv } = require("./harness.cjs");
const { cell, dataOf } = require("./sheet_steps.cjs");

const uiDir = process.env.LUMRA_UI_DIR || path.resolve(__dirname, "..", "..");
const JSZip = require(path.join(uiDir, "node_modules", "jszip"));

const WAIT = { timeout: 20000 };
const withModel = Boolean(process.env.LUMRA_TEST_PRIVATE_NET && process.env.LUMRA_STANDIN);

const rawsOf = (sheet) => Object.fromEntries(Object.entries(sheet.cells).map(([k, c]) => [k, c.raw]));
const cellText = (page, key) => cell(page, key).locator(".tg-cell__text").textContent();
const recordTitled = (page, title) => until(`a record titled ${title}`, async () => (await value(page, "get_spreadsheets")).find((r) => r.title === title));

async function waitSaved(page) {
  await page.waitForFunction(() => document.querySelector('[aria-label="Save state"]')?.textContent === "Saved", null, WAIT);
}

// A file dropped on an element as the browser would hand it over.
async function dropFile(page, selector, name, type, text, shotName = null) {
  const transfer = await page.evaluateHandle(
    ({ name, type, text }) => {
      const dt = new DataTransfer();
      dt.items.add(new File([text], name, { type }));
      return dt;
    },
    { name, type, text },
  );
  await page.dispatchEvent(selector, "dragenter", { dataTransfer: transfer });
  await page.getByText("Drop CSV file to import").waitFor(WAIT);
  if (shotName) await shotBoth(page, shotName, { overModal: true });
  await page.dispatchEvent(selector, "drop", { dataTransfer: transfer });
  await page.getByText("Drop CSV file to import").waitFor({ state: "detached", ...WAIT });
}

async function download(page, item) {
  await page.getByRole("button", { name: "Export" }).click();
  const started = page.waitForEvent("download", WAIT);
  await page.getByRole("menuitem", { name: item }).click();
  const file = await started;
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

runJourneys(async () => {
  const { work, scriptPath, paths } = scriptedModelFolder(
    "lumra-tables-io-",
    [{ when: { contains: "QJUPLOADTABLE" }, text: '```csv\nCity,Note\nParis,"big, old"\nRome,7\n```' }],
    { "my_data-2024.txt": "QJUPLOADTABLE Paris is big, and old. Rome: 7.\n" },
  );
  const upload = paths["my_data-2024.txt"];

  const app = await startApp(
    withModel
      ? standInModelEnv(scriptPath)
      : { LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" },
  );
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  const page = await openTab(context, app, "tables");
  setDiagnose(async () => `at ${page.url()}: ${(await page.locator("main").innerText().catch(() => "")).slice(0, 600)}`);
  try {
    await check("a CSV file dropped on the library becomes a new workbook titled from its name, a quoted comma kept in its cell", async () => {
      await page.getByText("No spreadsheets yet").waitFor(WAIT);
      await dropFile(page, ".tables-library", "Q1 Sales.CSV", "", 'Region,Note,Units\nNorth,"a, b",1.50\nSouth,plain,=C2*2\n', "tables-drop");
      assert.equal(await page.getByLabel("Title").inputValue(), "Q1 Sales");
      await cell(page, "B2").waitFor(WAIT);
      assert.equal(await cellText(page, "B2"), "a, b");
      assert.equal(await cellText(page, "C3"), "3");
      await waitSaved(page);
      const record = await recordTitled(page, "Q1 Sales");
      assert.deepEqual(rawsOf(dataOf(record).sheets[0]), { A1: "Region", B1: "Note", C1: "Units", A2: "North", B2: "a, b", C2: "1.50", A3: "South", B3: "plain", C3: "=C2*2" });
    });

    await check("a CSV file dropped on the open workbook replaces the shown sheet's cells as one undo step", async () => {
      await dropFile(page, ".tables-studio", "dropped.csv", "text/csv", "first\tsecond\n");
      await page.waitForFunction(() => document.querySelector('[data-cell="B1"] .tg-cell__text')?.textContent === "second", null, WAIT);
      assert.equal(await cellText(page, "B2"), "");
      assert.equal(await page.getByLabel("Title").inputValue(), "Q1 Sales");
      await page.getByRole("button", { name: "Undo" }).click();
      await page.waitForFunction(() => document.querySelector('[data-cell="B2"] .tg-cell__text')?.textContent === "a, b", null, WAIT);
    });

    await check("Import replaces the shown sheet's cells as one undo step; the same file can be chosen again", async () => {
      const file = { name: "more.csv", mimeType: "text/csv", buffer: Buffer.from("x;y\n1;2\n") };
      const input = page.locator("[data-tables-import]");
      await input.setInputFiles(file);
      await page.waitForFunction(() => document.querySelector('[data-cell="A1"] .tg-cell__text')?.textContent === "x", null, WAIT);
      assert.equal(await cellText(page, "B2"), "2");
      assert.equal(await cellText(page, "C3"), "");
      assert.equal(await input.inputValue(), "");
      await page.getByRole("button", { name: "Undo" }).click();
      await page.waitForFunction(() => document.querySelector('[data-cell="B2"] .tg-cell__text')?.textContent === "a, b", null, WAIT);
      await input.setInputFiles(file);
      await page.waitForFunction(() => document.querySelector('[data-cell="A1"] .tg-cell__text')?.textContent === "x", null, WAIT);
      await page.getByRole("button", { name: "Undo" }).click();
      await page.waitForFunction(() => document.querySelector('[data-cell="B2"] .tg-cell__text')?.textContent === "a, b", null, WAIT);
      await waitSaved(page);
      const record = await recordTitled(page, "Q1 Sales");
      assert.equal(rawsOf(dataOf(record).sheets[0]).B2, "a, b");
    });

    await check("a file that is no CSV refuses with a notice and leaves the sheet as it was", async () => {
      await page.locator("[data-tables-import]").setInputFiles({ name: "broken.csv", mimeType: "text/csv", buffer: Buffer.from('a,b\n"never closed,c\n') });
      const notice = page.getByRole("alert").filter({ hasText: "Could not import broken.csv" });
      await notice.waitFor(WAIT);
      assert.equal(await cellText(page, "B2"), "a, b");
      await notice.getByRole("button", { name: "Close" }).click();
    });

    await check("Export as CSV downloads the shown sheet's values, quoted where needed", async () => {
      const csv = await download(page, "Export as CSV");
      assert.equal(csv.name, "Q1 Sales.csv");
      assert.equal(csv.bytes.toString("utf8"), 'Region,Note,Units\nNorth,"a, b",1.5\nSouth,plain,3');
    });

    await check("Export as Excel downloads the workbook as a package whose sheet holds the values", async () => {
      await page.getByRole("button", { name: "Add sheet" }).click();
      await page.locator(".tables-tab", { hasText: "Sheet 2" }).waitFor(WAIT);
      await page.getByRole("button", { name: "Export" }).click();
      await page.getByRole("menuitem", { name: "Export as CSV" }).waitFor(WAIT);
      assert.equal(await page.getByRole("menuitem", { name: "Export Chart as PNG" }).count(), 0);
      await shotBoth(page, "tables-export-menu", { overModal: true });
      await page.keyboard.press("Escape");
      const xlsx = await download(page, "Export as Excel (.xlsx)");
      assert.equal(xlsx.name, "Q1 Sales.xlsx");
      const zip = await JSZip.loadAsync(xlsx.bytes);
      const book = await zip.file("xl/workbook.xml").async("string");
      assert.match(book, /<sheet name="Sheet 1" sheetId="1" r:id="rId1"\/><sheet name="Sheet 2" sheetId="2" r:id="rId2"\/>/);
      const sheet = await zip.file("xl/worksheets/sheet1.xml").async("string");
      assert.match(sheet, /<row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve">North<\/t><\/is><\/c><c r="B2" t="inlineStr"><is><t xml:space="preserve">a, b<\/t><\/is><\/c><c r="C2"><v>1.5<\/v><\/c><\/row>/);
      assert.match(sheet, /<c r="C3"><v>3<\/v><\/c>/);
      assert.doesNotMatch(sheet, /<f>/);
      assert.equal(await zip.file("xl/worksheets/sheet2.xml").async("string").then((x) => /<sheetData><\/sheetData>/.test(x)), true);
      await page.locator(".tables-tab__name", { hasText: "Sheet 1" }).click();
    });

    await check("printing shows the whole grid without the toolbar, bars, tabs or status", async () => {
      await page.emulateMedia({ media: "print" });
      try {
        for (const hidden of [".tables-toolbar", ".tables-formula", ".tables-format", ".tables-tabs", ".tables-status"])
          assert.equal(await page.locator(hidden).isVisible(), false, `${hidden} shows in print`);
        assert.equal(await cell(page, "B2").isVisible(), true);
      } finally {
        await page.emulateMedia({ media: "screen" });
      }
      await page.locator(".tables-toolbar").waitFor({ state: "visible", ...WAIT });
    });

    await check("the upload dialog turns a data file into a new workbook through the model, a quoted comma kept in one cell", async () => {
      await page.getByLabel("Back to tables").click();
      await page.getByRole("button", { name: "Upload File" }).click();
      const dialog = page.getByRole("dialog", { name: "Upload Data File" });
      await dialog.waitFor(WAIT);
      await dialog.getByText("Upload a CSV, TXT, TSV, or PDF file and we'll use AI to extract and structure it into a new spreadsheet.").waitFor(WAIT);
      await shotBoth(page, "tables-upload", { overModal: true });
      if (!withModel) {
        await page.keyboard.press("Escape");
        throw new Skip("the model's part needs a private network namespace (unshare)");
      }
      await waitForModel(page);
      const chooser = page.waitForEvent("filechooser", WAIT);
      await dialog.getByRole("button", { name: "Choose File" }).click();
      await (await chooser).setFiles(upload);
      await page.getByLabel("Title").and(page.locator('[value="my data 2024"]')).waitFor(WAIT);
      await dialog.waitFor({ state: "detached", ...WAIT });
      assert.equal(await cellText(page, "B2"), "big, old");
      assert.equal(await cellText(page, "B3"), "7");
      await waitSaved(page);
      const record = await recordTitled(page, "my data 2024");
      assert.deepEqual(rawsOf(dataOf(record).sheets[0]), { A1: "City", B1: "Note", A2: "Paris", B2: "big, old", A3: "Rome", B3: "7" });
    });
  } finally {
    await browser.close();
    await stopAppGently(app);
    fs.rmSync(work, { recursive: true, force: true });
  }
});
