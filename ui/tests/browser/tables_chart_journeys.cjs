// The Tables chart walked as a user would, in Debian's Chromium against the
// real `lumra-ai --headless` on a fresh data folder: a small table charted
// beside the grid, every chart type and a palette, the chart alone, its PNG
// download, a document linked and unlinked, and the layout a workbook opens
// in again. Then the picture renderers the document exporters use, called
// in a page on the application's origin (see journey_pages.cjs).
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { startApp, launchBrowser, openTab, invoke, results, setDiagnose, check, shot, setTheme, runJourneys, until } = require("./harness.cjs");
const { buildJourneyPage, serveJourneyPages } = require("./journey_pages.cjs");
const { cell, typeCell } = require("./sheet_steps.cjs");

const WAIT = { timeout: 20000 };
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// Width and height from a PNG's header chunk.
function pngSize(bytes) {
  assert.ok(bytes.subarray(0, 8).equals(PNG_SIGNATURE), `a PNG signature: ${bytes.subarray(0, 8).toString("hex")}`);
  assert.equal(bytes.subarray(12, 16).toString("latin1"), "IHDR");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}
const dataUrlBytes = (url) => Buffer.from(url.replace(/^data:image\/png;base64,/, ""), "base64");

async function storedWorkbook(page, title) {
  const list = await invoke(page, "get_spreadsheets", {});
  assert.ok(list.ok, JSON.stringify(list));
  const record = list.v.find((r) => r.title === title);
  return record && { record, data: typeof record.data === "string" ? JSON.parse(record.data) : record.data };
}

const layoutPressed = (page, name) => page.getByRole("button", { name, exact: true }).getAttribute("aria-pressed");
const chartPanel = (page) => page.getByRole("region", { name: "Chart" });
const drawn = (page, selector) => page.locator(`.tables-chart .recharts-wrapper ${selector}`);

async function chooseType(page, label) {
  await chartPanel(page).getByRole("button", { name: label, exact: true }).click();
  assert.equal(await chartPanel(page).getByRole("button", { name: label, exact: true }).getAttribute("aria-pressed"), "true");
}

runJourneys(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-tables-chart-"));
  const pageDir = path.join(work, "page");
  await buildJourneyPage(pageDir, "charts.html");
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  await serveJourneyPages(context, app, pageDir);
  const page = await openTab(context, app, "tables");
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  setDiagnose(async () => `at ${page.url()}: ${(await page.locator("main").innerText().catch(() => "")).slice(0, 600)}\nerrors: ${errors.join("\n")}`);
  try {
    await check("a small table charted beside the grid draws bars for its numeric column only", async () => {
      await page.getByRole("button", { name: "+ New Table" }).click();
      await page.getByLabel("Title").fill("Scores");
      for (const [key, text] of [["A1", "Name"], ["B1", "Score"], ["C1", "Notes"], ["A2", "Ada"], ["B2", "91"], ["C2", "sharp"], ["A3", "Bo"], ["B3", "78"], ["A4", "Cy"], ["B4", "=B2-6"]]) {
        await typeCell(page, key, text);
      }
      assert.equal(await layoutPressed(page, "Sheet only"), "true");
      assert.equal(await chartPanel(page).count(), 0, "the chart starts hidden");
      await page.getByRole("button", { name: "Sheet + Chart", exact: true }).click();
      await drawn(page, ".recharts-bar-rectangle path").nth(2).waitFor(WAIT);
      assert.equal(await drawn(page, ".recharts-bar-rectangle").count(), 3, "one bar per row of the one numeric column");
      assert.deepEqual(await page.locator(".tables-chart .recharts-legend-item-text").allTextContents(), ["Score"]);
      const ticks = await drawn(page, ".recharts-cartesian-axis-tick-value").allTextContents();
      assert.deepEqual(ticks.filter((t) => !/^\d+$/.test(t)), ["Ada", "Bo", "Cy"], "the names label the X axis");
      assert.ok(await cell(page, "A1").isVisible(), "the grid stays beside the chart");
      assert.ok(await page.locator(".tables-formula").isVisible());
      const side = await page.evaluate(() => {
        const grid = document.querySelector(".tg-scroll").getBoundingClientRect();
        const chart = document.querySelector(".tables-chart").getBoundingClientRect();
        return { beside: chart.left >= grid.right - 1, top: Math.abs(chart.top - grid.top) < 2 };
      });
      assert.deepEqual(side, { beside: true, top: true });
      await shot(page, "tables-chart-split-light");
      await setTheme(page, "dark");
      await page.waitForTimeout(350);
      await shot(page, "tables-chart-split-dark");
      await setTheme(page, "light");
    });

    await check("every chart type draws: lines, a pie labelled with shares, areas and points", async () => {
      await chooseType(page, "Line");
      await drawn(page, ".recharts-line-curve").waitFor(WAIT);
      assert.equal(await drawn(page, ".recharts-line-curve").count(), 1);
      assert.equal(await drawn(page, ".recharts-line-dots circle").count(), 3);

      await chooseType(page, "Pie");
      await drawn(page, ".recharts-pie-label-text").nth(2).waitFor(WAIT);
      assert.equal(await drawn(page, ".recharts-pie-sector").count(), 3);
      const labels = await drawn(page, ".recharts-pie-label-text").allTextContents();
      // 91, 78 and 85 of 254.
      assert.deepEqual(labels, ["Ada 36%", "Bo 31%", "Cy 33%"]);
      await shot(page, "tables-chart-pie-light");

      await chooseType(page, "Area");
      await drawn(page, ".recharts-area-area").waitFor(WAIT);
      assert.equal(await drawn(page, ".recharts-area-area").getAttribute("fill-opacity"), "0.2");

      await chooseType(page, "Scatter");
      await drawn(page, ".recharts-scatter-symbol").nth(2).waitFor(WAIT);
      assert.equal(await drawn(page, ".recharts-scatter-symbol").count(), 3);

      await chooseType(page, "Bar");
      await drawn(page, ".recharts-bar-rectangle path").nth(2).waitFor(WAIT);
    });

    await check("a palette chosen colours the bars and is marked", async () => {
      await chartPanel(page).getByRole("button", { name: "warm", exact: true }).click();
      assert.equal(await chartPanel(page).getByRole("button", { name: "warm", exact: true }).getAttribute("aria-pressed"), "true");
      assert.equal(await chartPanel(page).getByRole("button", { name: "theme", exact: true }).getAttribute("aria-pressed"), "false");
      await until("warm bars", async () => (await drawn(page, ".recharts-bar-rectangle path").first().getAttribute("fill")) === "#f59e0b");
    });

    await check("in a window 900 px wide or less the chart sits below the grid", async () => {
      await page.setViewportSize({ width: 880, height: 900 });
      try {
        await drawn(page, ".recharts-bar-rectangle path").nth(2).waitFor(WAIT);
        const place = await page.evaluate(() => {
          const grid = document.querySelector(".tg-scroll").getBoundingClientRect();
          const chart = document.querySelector(".tables-chart").getBoundingClientRect();
          return { below: chart.top >= grid.bottom - 1, sameLeft: Math.abs(chart.left - grid.left) < 2 };
        });
        assert.deepEqual(place, { below: true, sameLeft: true });
        await page.evaluate(() => document.querySelector(".tables-chart").scrollTo(0, 0));
        await page.waitForTimeout(1600);
        await shot(page, "tables-chart-narrow-light");
      } finally {
        await page.setViewportSize({ width: 1280, height: 800 });
      }
    });

    await check("Chart only shows the chart alone, without the formula bar, format toolbar or grid", async () => {
      await page.getByRole("button", { name: "Chart only", exact: true }).click();
      assert.equal(await layoutPressed(page, "Chart only"), "true");
      await drawn(page, ".recharts-bar-rectangle path").nth(2).waitFor(WAIT);
      assert.equal(await page.locator(".tables-formula").count(), 0);
      assert.equal(await page.locator(".tables-format").count(), 0);
      assert.equal(await page.locator("[data-cell]").count(), 0);
      await shot(page, "tables-chart-only-light");
      await setTheme(page, "dark");
      await page.waitForTimeout(350);
      await shot(page, "tables-chart-only-dark");
      await setTheme(page, "light");
    });

    await check("the chart is saved as a PNG twice the drawn SVG's size, named after the workbook", async () => {
      await drawn(page, ".recharts-bar-rectangle path").nth(2).waitFor(WAIT);
      const svgWidth = Number(await page.locator(".tables-chart .recharts-wrapper > svg").getAttribute("width"));
      const svgHeight = Number(await page.locator(".tables-chart .recharts-wrapper > svg").getAttribute("height"));
      assert.ok(svgWidth > 300, `a drawn width: ${svgWidth}`);
      const download = page.waitForEvent("download", WAIT);
      await page.getByRole("button", { name: "Export" }).click();
      await page.getByRole("menuitem", { name: "Export Chart as PNG" }).click();
      const got = await download;
      assert.equal(got.suggestedFilename(), "Scores.png");
      const file = path.join(work, "chart.png");
      await got.saveAs(file);
      assert.deepEqual(pngSize(fs.readFileSync(file)), { width: 2 * svgWidth, height: 2 * svgHeight });
    });

    await check("a document is linked from the picker and unlinked, each stored", async () => {
      const made = await invoke(page, "create_document", { title: "Field report", docType: "document", content: "<p>Findings</p>" });
      assert.ok(made.ok, JSON.stringify(made));
      await chartPanel(page).getByRole("button", { name: "Link to Document" }).click();
      const picker = page.getByRole("dialog", { name: "Connect to Document" });
      await picker.getByRole("button", { name: "Field report" }).click();
      await picker.waitFor({ state: "detached" });
      await chartPanel(page).getByText("Field report").waitFor(WAIT);
      await until("the link stored", async () => (await storedWorkbook(page, "Scores"))?.data.linkedDocTitle === "Field report");
      await chartPanel(page).getByRole("button", { name: "Unlink" }).click();
      await chartPanel(page).getByRole("button", { name: "Link to Document" }).waitFor(WAIT);
      await until("the unlink stored", async () => {
        const stored = await storedWorkbook(page, "Scores");
        return stored && stored.data.linkedDocId === null && stored.data.linkedDocTitle === null;
      });
      await page.reload();
      await page.locator(".tables-entry", { hasText: "Scores" }).click();
      await page.getByRole("button", { name: "Chart only", exact: true }).click();
      await chartPanel(page).getByRole("button", { name: "Link to Document" }).waitFor(WAIT);
    });

    await check("a workbook closed with its chart shown opens again with the sheet alone", async () => {
      assert.equal(await layoutPressed(page, "Chart only"), "true");
      await page.getByLabel("Back to tables").click();
      await page.locator(".tables-entry", { hasText: "Scores" }).click();
      await cell(page, "A1").waitFor(WAIT);
      assert.equal(await layoutPressed(page, "Sheet only"), "true");
      assert.equal(await chartPanel(page).count(), 0);
      assert.ok(await page.locator(".tables-formula").isVisible());
    });

    await check("the picture renderers: a one-record pie at 1200 px, diagrams, and none for blank or invalid text", async () => {
      const pictures = await context.newPage();
      pictures.on("pageerror", (e) => errors.push(String(e)));
      await pictures.goto(`${app.url}__journey/charts.html#token=${app.token}`);
      await pictures.waitForFunction(() => window.__charts !== undefined, null, WAIT);
      const pie = await pictures.evaluate(() => window.__charts.renderChartPng({ type: "pie", data: [{ name: "Only", value: 5 }] }));
      assert.ok(pie, "a pie picture");
      assert.deepEqual(pngSize(dataUrlBytes(pie)), { width: 1200, height: 800 });
      const bars = await pictures.evaluate(() =>
        window.__charts.renderChartPng(JSON.stringify({ type: "bar", data: [{ m: "Jan", v: 3 }, { m: "Feb", v: 5 }], xKey: "m", yKey: "v" })),
      );
      assert.ok(bars, "a bar picture");
      assert.equal(pngSize(dataUrlBytes(bars)).width, 1200);
      assert.equal(await pictures.evaluate(() => window.__charts.renderChartPng("{not json")), null);
      assert.equal(await pictures.evaluate(() => document.querySelectorAll('body > div[style*="-9999px"]').length), 0, "no chart is left in the page");

      const svg = await pictures.evaluate(() => window.__charts.renderMermaidSvg("graph TD\n  A[Start] --> B[End]"));
      assert.ok(svg && svg.startsWith("<svg") && svg.includes("export-mermaid-"), (svg || "").slice(0, 200));
      const png = await pictures.evaluate(() => window.__charts.renderMermaidPng("graph TD\n  A[Start] --> B[End]"));
      assert.ok(png, "a diagram picture");
      assert.ok(pngSize(dataUrlBytes(png)).width >= 1);
      for (const text of ["", "   \n", "graph TD\n  A -->>>> ((("]) {
        assert.equal(await pictures.evaluate((t) => window.__charts.renderMermaidSvg(t), text), null, JSON.stringify(text));
        assert.equal(await pictures.evaluate((t) => window.__charts.renderMermaidPng(t), text), null, JSON.stringify(text));
      }
      // An 800 px picture is drawn at twice its size, a 2000 px one as it is.
      for (const [width, want] of [[800, 1600], [2000, 2000]]) {
        const url = await pictures.evaluate((w) => window.__charts.rasterizeSvgText(`<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="100"><rect width="10" height="10"/></svg>`), width);
        assert.equal(pngSize(dataUrlBytes(url)).width, want);
      }
      await pictures.close();
      assert.deepEqual(errors, []);
    });
  } finally {
    await browser.close();
    app.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
