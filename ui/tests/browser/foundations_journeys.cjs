// The pieces every library page shares, walked in Debian's Chromium against
// the real `lumra-ai --headless`: a download, an upload through the file
// chooser and a hostile diagram. The page that drives them is the test's
// own (see journey_pages.cjs).
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { startApp, launchBrowser, results, setDiagnose, check, runJourneys } = require("./harness.cjs");
const { buildJourneyPage, serveJourneyPages } = require("./journey_pages.cjs");

const WAIT = { timeout: 20000 };

runJourneys(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-foundations-"));
  const pageDir = path.join(work, "page");
  await buildJourneyPage(pageDir);
  const upload = path.join(work, "Field notes.txt");
  fs.writeFileSync(upload, "Harbour walk, day two.\nThe river runs past two bridges.\n");
  const binary = path.join(work, "picture.txt");
  fs.writeFileSync(binary, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x00, 0x00, 0x01]));

  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 }, acceptDownloads: true });
  try {
    const policy = await serveJourneyPages(context, app, pageDir);
    assert.ok(policy && policy.includes("script-src"), `the application sends a script policy: ${policy}`);
    const ipc = [];
    const page = await context.newPage();
    page.on("request", (req) => {
      if (req.url().includes("/ipc/")) ipc.push({ url: req.url(), body: req.postData() });
    });
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    setDiagnose(async () => `ipc: ${ipc.map((c) => c.url).join(", ")}\nerrors: ${errors.join("\n")}\nstate: ${JSON.stringify(await page.evaluate(() => window.__journey).catch(String))}`);
    await page.goto(`${app.url}__journey/index.html#token=${app.token}`);
    await page.waitForFunction(() => window.__journey !== undefined, null, WAIT);

    const run = async (button) => {
      await page.evaluate(() => (document.getElementById("state").value = ""));
      await page.click(`#${button}`);
    };
    const finished = (what) => page.waitForFunction((w) => document.getElementById("state").value === w, what, WAIT);

    await check("a download from a page element reaches the browser's download under the sanitised name", async () => {
      await page.fill("#title", "../Q1/Q2 report\u0007");
      const download = page.waitForEvent("download", WAIT);
      await run("download");
      const got = await download;
      assert.equal(got.suggestedFilename(), "_Q1_Q2 report.txt");
      const saved = path.join(work, "saved.txt");
      await got.saveAs(saved);
      assert.equal(fs.readFileSync(saved, "utf8"), "body of ../Q1/Q2 report\u0007");
      await finished("downloaded");
      assert.deepEqual(await page.evaluate(() => window.__journey.download), { saved: null });
      assert.equal(await page.locator("a[download]").count(), 0);
    });

    await check("an upload through the file chooser reaches extract_file_text and answers the file's text", async () => {
      const chooser = page.waitForEvent("filechooser", WAIT);
      await run("upload");
      await (await chooser).setFiles(upload);
      await finished("uploaded");
      const sent = ipc.filter((c) => c.url.endsWith("/ipc/extract_file_text")).pop();
      assert.ok(sent, "extract_file_text was called");
      const args = JSON.parse(sent.body);
      assert.equal(args.fileName, "Field notes.txt");
      assert.equal(Buffer.from(args.bytesBase64, "base64").toString("utf8"), fs.readFileSync(upload, "utf8"));
      assert.deepEqual(await page.evaluate(() => window.__journey.upload), {
        status: "created",
        value: { title: "Field notes", content: fs.readFileSync(upload, "utf8") },
      });
      assert.deepEqual(await page.evaluate(() => window.__journey.progress), ["Reading file...", "Asking AI to structure the document...", "Creating document...", ""]);
    });

    await check("a binary file picked for upload fails with the backend's text and creates nothing", async () => {
      await page.evaluate(() => (window.__journey.progress = []));
      const chooser = page.waitForEvent("filechooser", WAIT);
      await run("upload");
      await (await chooser).setFiles(binary);
      await finished("uploaded");
      assert.deepEqual(await page.evaluate(() => window.__journey.upload), { status: "failed", error: "File appears to be binary" });
      assert.deepEqual(await page.evaluate(() => window.__journey.progress), ["Reading file...", "Upload failed. Try again.", ""]);
    });

    await check("a diagram whose labels hold markup is drawn as text and breaks no script policy", async () => {
      const hostile = [
        '%%{init: {"securityLevel": "loose", "flowchart": {"htmlLabels": true}}}%%',
        'flowchart TD',
        '  A["<img src=x onerror=window.__ran=1>"] --> B["<svg><svg onload=window.__ran=2>"]',
        '  B --> C["`<img src=y onerror=window.__ran=3>`"]',
        '  C -->|"<b onmouseover=window.__ran=4>hover</b>"| D["line<br>break"]',
      ].join("\n");
      await page.fill("#title", hostile);
      await run("diagram");
      await finished("drawn");
      const svg = await page.evaluate(() => window.__journey.diagram);
      assert.ok(svg.startsWith("<svg"), svg.slice(0, 200));
      await page.waitForTimeout(300);
      assert.deepEqual(await page.evaluate(() => window.__journey.violations), []);
      assert.equal(await page.evaluate(() => window.__ran), undefined);
      assert.equal(await page.locator("#picture img, #picture script, #picture [onerror], #picture [onload], #picture [onmouseover]").count(), 0);
      const text = await page.locator("#picture").textContent();
      assert.ok(text.includes("<img src=x onerror=window.__ran=1>"), text);
    });
  } finally {
    await browser.close();
    app.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
