// The Library page walked as a user would, in Debian's Chromium against the
// real `lumra-ai --headless` on a fresh data folder: a PDF, a DOCX and a PNG
// made here are added through the page's file picker, each is previewed
// (PDF pages drawn, DOCX text shown with document typography, image shown),
// a DOCX zip bomb and a DOCX of 300,000 paragraphs are refused with their
// bound's message while the page stays responsive, one entry is removed,
// and an entry the page cannot read survives in library.json. axe-core runs
// over the views in both themes. Screenshots go to LUMRA_SCREENSHOT_DIR when set.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const { startApp, launchBrowser, openTab, check, setDiagnose, runJourneys, value, until } = require("./harness.cjs");
const { auditBothThemes } = require("./access_audit.cjs");
const { solidPng } = require("./png_fixture.cjs");
const { bombDocx, docxOf, manyParagraphsDocx } = require("./docx_fixtures.cjs");

const uiDir = process.env.LUMRA_UI_DIR || path.resolve(__dirname, "..", "..");
const JSZip = require(path.join(uiDir, "node_modules", "jszip"));

const WAIT = { timeout: 20000 };

// A PDF of two pages, one line of text on each, with a correct cross-reference table.
function twoPagePdf() {
  const page = (text) => `BT /F1 28 Tf 72 700 Td (${text}) Tj ET`;
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 6 0 R >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 7 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ...["Harbour page one", "Harbour page two"].map((t) => `<< /Length ${page(t).length} >>\nstream\n${page(t)}\nendstream`),
  ];
  let out = "%PDF-1.4\n";
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) out += `${String(o).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

// The smallest DOCX the converter reads: the package parts and one document.
async function minimalDocx() {
  const zip = new JSZip();
  zip.file(
    "[Content_Types].xml",
    '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
  );
  zip.file(
    "_rels/.rels",
    '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
  );
  zip.file(
    "word/document.xml",
    '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>' +
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Quarterly harbour survey</w:t></w:r></w:p>" +
      "<w:p><w:r><w:t>Seals were counted on the north jetty.</w:t></w:r></w:p></w:body></w:document>",
  );
  return zip.generateAsync({ type: "nodebuffer" });
}

const png = solidPng;

const cardNames = (page) => page.locator(".lib-doc-card .lib-doc-name").allTextContents();

runJourneys(async () => {
  const app = await startApp({}, { withModel: false });
  // In the home folder itself: the files the desktop app's file-system scope lets the page read.
  const files = {
    pdf: path.join(app.home, "harbour-report.pdf"),
    docx: path.join(app.home, "survey.docx"),
    png: path.join(app.home, "jetty.png"),
  };
  fs.writeFileSync(files.pdf, twoPagePdf());
  fs.writeFileSync(files.docx, await minimalDocx());
  fs.writeFileSync(files.png, png(40, 30, [30, 120, 200]));

  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const findings = [];
  const policyErrors = [];
  const remoteRequests = [];
  try {
    const page = await openTab(context, app, "library");
    page.on("console", (m) => {
      if (/Content.Security.Policy|Refused to/i.test(m.text())) policyErrors.push(m.text());
    });
    page.on("request", (r) => {
      const u = r.url();
      if (!u.startsWith(app.url) && !u.startsWith("blob:") && !u.startsWith("data:")) remoteRequests.push(u);
    });
    setDiagnose(async () => page.evaluate(() => `${location.pathname}\n${document.querySelector(".lib-page")?.innerText.slice(0, 1500) ?? "(no library page)"}`));
    await page.getByText('No files yet. Click "Add Files" to get started.').waitFor(WAIT);

    await check("the empty library is titled and accessible in both themes", async () => {
      assert.equal(await page.locator(".lib-title").textContent(), "Library");
      await auditBothThemes(page, "library-empty", findings);
    });

    await check("Add Files puts the three picked files in library.json", async () => {
      const chooser = page.waitForEvent("filechooser", WAIT);
      await page.getByRole("button", { name: "Add Files" }).click();
      await (await chooser).setFiles([files.pdf, files.docx, files.png]);
      await until("three cards", async () => (await cardNames(page)).length === 3);
      assert.deepEqual(await cardNames(page), ["harbour-report.pdf", "survey.docx", "jetty.png"]);
      const stored = await until("the stored list", async () => {
        const list = await value(page, "get_library_items");
        return list.length === 3 && list;
      });
      // A browser tells the page no path: the entries keep the name only.
      assert.deepEqual(stored.map((i) => [i.name, i.path, i.type]), [
        ["harbour-report.pdf", "", "PDF"],
        ["survey.docx", "", "DOCX"],
        ["jetty.png", "", "Image"],
      ]);
      assert.equal(new Set(stored.map((i) => i.id)).size, 3);
      await auditBothThemes(page, "library-list", findings);
    });

    await check("searching by type shows the image only", async () => {
      await page.getByPlaceholder("Search files...").fill("image");
      assert.deepEqual(await cardNames(page), ["jetty.png"]);
      await page.getByPlaceholder("Search files...").fill("");
    });

    await check("the PDF preview draws both pages", async () => {
      await page.getByRole("button", { name: "Open harbour-report.pdf" }).click();
      await page.locator(".lib-pdf-page").nth(1).waitFor(WAIT);
      assert.equal(await page.locator(".lib-pdf-page").count(), 2);
      // Each canvas has ink on it: the page's text was drawn, not only the white sheet.
      const inked = await until("drawn pages", () =>
        page.evaluate(() =>
          [...document.querySelectorAll("canvas.lib-pdf-page")].every((c) => {
            const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
            let dark = 0;
            for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && data[i] < 100) dark++;
            return dark > 50;
          }),
        ),
      );
      assert.ok(inked);
      const width = await page.locator(".lib-pdf-page").first().evaluate((c) => c.getBoundingClientRect().width);
      assert.equal(Math.round(width), 700);
      await auditBothThemes(page, "library-pdf", findings);
      await page.getByRole("button", { name: "Back" }).click();
    });

    await check("the DOCX preview shows the converted text", async () => {
      await page.getByRole("button", { name: "Open survey.docx" }).click();
      await page.locator(".lib-docx").getByText("Quarterly harbour survey").waitFor(WAIT);
      assert.match(await page.locator(".lib-docx").innerText(), /Seals were counted on the north jetty\./);
      await auditBothThemes(page, "library-docx", findings);
      await page.getByRole("button", { name: "Back" }).click();
    });

    await check("a DOCX preview draws headings and lists as a document does", async () => {
      const outline = path.join(app.home, "outline.docx");
      const styled = (style, text) => `<w:p><w:pPr><w:pStyle w:val="${style}"/></w:pPr><w:r><w:t>${text}</w:t></w:r></w:p>`;
      const item = (text) => `<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>${text}</w:t></w:r></w:p>`;
      fs.writeFileSync(outline, docxOf(styled("Heading1", "Harbour plan") + "<w:p><w:r><w:t>Body text.</w:t></w:r></w:p>" + item("First") + item("Second")));
      const chooser = page.waitForEvent("filechooser", WAIT);
      await page.getByRole("button", { name: "Add Files" }).click();
      await (await chooser).setFiles([outline]);
      await page.getByRole("button", { name: "Open outline.docx" }).click();
      await page.locator(".lib-docx h1").waitFor(WAIT);
      const look = await page.evaluate(() => {
        const cs = (sel) => getComputedStyle(document.querySelector(`.lib-docx ${sel}`));
        return { h1: parseFloat(cs("h1").fontSize), h1Weight: Number(cs("h1").fontWeight), body: parseFloat(cs("p").fontSize), list: cs("ul, ol").listStyleType };
      });
      assert.ok(look.h1 >= look.body * 1.5 && look.h1Weight >= 600, JSON.stringify(look));
      assert.ok(["disc", "decimal"].includes(look.list), JSON.stringify(look));
      await auditBothThemes(page, "library-docx-outline", findings);
      await page.getByRole("button", { name: "Back" }).click();
      await page.getByRole("button", { name: "Delete outline.docx" }).click();
    });

    await check("a DOCX zip bomb and a DOCX of 300,000 paragraphs are refused with their bound's message; the page stays responsive", async () => {
      const bomb = path.join(app.home, "bomb.docx");
      const many = path.join(app.home, "many.docx");
      fs.writeFileSync(bomb, bombDocx(400));
      fs.writeFileSync(many, manyParagraphsDocx(300_000));
      assert.ok(fs.statSync(bomb).size < 512 * 1024 && fs.statSync(many).size < 64 * 1024, "small on disk");
      const chooser = page.waitForEvent("filechooser", WAIT);
      await page.getByRole("button", { name: "Add Files" }).click();
      await (await chooser).setFiles([bomb, many]);
      for (const [name, message] of [
        ["bomb.docx", "This document unpacks to more than 100 MB, too large to preview."],
        ["many.docx", "This document has more than 20,000 paragraphs, too many to preview."],
      ]) {
        // The page's longest task while the preview works: a frozen page shows as one long task.
        await page.evaluate(() => {
          window.__longest = 0;
          window.__observer?.disconnect();
          window.__observer = new PerformanceObserver((list) => {
            for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
          });
          window.__observer.observe({ type: "longtask" });
        });
        const started = Date.now();
        await page.getByRole("button", { name: `Open ${name}` }).click();
        const alert = page.getByRole("alert");
        await alert.getByText("Failed to load document").waitFor(WAIT);
        const answered = Date.now() - started;
        assert.ok((await alert.innerText()).includes(message), await alert.innerText());
        const longest = await page.evaluate(() => window.__longest);
        console.log(`# ${name}: answered in ${answered} ms, longest task on the page ${Math.round(longest)} ms`);
        assert.ok(longest < 2000, `${name}: the page was busy for ${Math.round(longest)} ms at a stretch`);
        await auditBothThemes(page, `library-docx-refused-${name.replace(".docx", "")}`, findings);
        await page.getByRole("button", { name: "Back" }).click();
        await page.getByRole("button", { name: `Delete ${name}` }).click();
      }
    });

    await check("the image preview shows the picture", async () => {
      await page.getByRole("button", { name: "Open jetty.png" }).click();
      const img = page.getByAltText("jetty.png");
      await img.waitFor(WAIT);
      await until("the decoded image", () => img.evaluate((el) => el.complete && el.naturalWidth === 40 && el.naturalHeight === 30));
      await auditBothThemes(page, "library-image", findings);
      await page.getByRole("button", { name: "Back" }).click();
    });

    await check("an entry with a disk path fails its preview with the reason, and unreadable entries survive a remove", async () => {
      const list = await value(page, "get_library_items");
      const onDisk = { id: "disk-1", name: "on-disk.pdf", path: files.pdf, type: "PDF", color: "#ff4466", dateAdded: "1/1/2026" };
      await value(page, "save_library_items", { items: [...list, onDisk, 42, { note: "from an older version" }] });
      await page.reload();
      await until("four cards", async () => (await cardNames(page)).length === 4);
      await page.getByRole("button", { name: "Open on-disk.pdf" }).click();
      const alert = page.getByRole("alert");
      await alert.getByText("Failed to load PDF").waitFor(WAIT);
      assert.match(await alert.innerText(), /only in the desktop app/);
      await auditBothThemes(page, "library-pdf-failed", findings);
      await page.getByRole("button", { name: "Back" }).click();

      await page.getByRole("button", { name: "Delete jetty.png" }).click();
      await until("three cards", async () => (await cardNames(page)).length === 3);
      const stored = await until("the saved list", async () => {
        const now = await value(page, "get_library_items");
        return now.length === 5 && now;
      });
      assert.deepEqual(stored.map((e) => (typeof e === "object" && e && e.name) || e), ["harbour-report.pdf", "survey.docx", "on-disk.pdf", 42, { note: "from an older version" }]);
    });

    await check("no content-policy refusals and no request leaves the application", async () => {
      assert.deepEqual(policyErrors, []);
      assert.deepEqual(remoteRequests, []);
    });

    await check("no serious or critical accessibility findings", async () => {
      assert.deepEqual(findings, []);
    });
  } finally {
    await browser.close();
    app.stop();
  }
});
