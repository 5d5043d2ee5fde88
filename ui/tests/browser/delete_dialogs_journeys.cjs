// Every delete confirmation of the library pages, in Debian's Chromium
// against the real `lumra-ai --headless`: opened from the keyboard, it
// starts with the focus on Cancel, so an Enter pressed at once (the one
// that opened it, say) keeps the record; Delete is readable in both themes
// (4.5:1 against the dialog). Screenshots go to LUMRA_SCREENSHOT_DIR when set.
"use strict";
const assert = require("node:assert/strict");

const { startApp, launchBrowser, openTab, setDiagnose, check, runJourneys, value, shot } = require("./harness.cjs");
const { focused, paintTheme } = require("./access_audit.cjs");

const WAIT = { timeout: 20000 };

// The contrast of an element's text against what is drawn under it (the
// first opaque background up the tree, translucent ones laid over it).
function contrastIn(page, locator) {
  return locator.evaluate((el) => {
    const parse = (c) => {
      const m = c.match(/rgba?\(([^)]+)\)/);
      if (!m) return [0, 0, 0, 0];
      const [r, g, b, a = "1"] = m[1].split(/[ ,/]+/).filter(Boolean);
      return [Number(r), Number(g), Number(b), Number(a)];
    };
    const layers = [];
    for (let node = el; node; node = node.parentElement) {
      const bg = parse(getComputedStyle(node).backgroundColor);
      if (bg[3] > 0) layers.unshift(bg);
      if (bg[3] >= 1) break;
    }
    let under = [0, 0, 0];
    if (layers.length && layers[0][3] < 1) under = document.documentElement.getAttribute("data-theme") === "light" ? [255, 255, 255] : [0, 0, 0];
    for (const [r, g, b, a] of layers) under = [r * a + under[0] * (1 - a), g * a + under[1] * (1 - a), b * a + under[2] * (1 - a)];
    const fg = parse(getComputedStyle(el).color);
    const text = [fg[0] * fg[3] + under[0] * (1 - fg[3]), fg[1] * fg[3] + under[1] * (1 - fg[3]), fg[2] * fg[3] + under[2] * (1 - fg[3])];
    const lum = ([r, g, b]) =>
      [r, g, b].map((v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)).reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
    const [hi, lo] = [lum(text), lum(under)].sort((a, b) => b - a);
    return { ratio: (hi + 0.05) / (lo + 0.05), text: text.map(Math.round), under: under.map(Math.round) };
  });
}

runJourneys(async () => {
  const app = await startApp({}, { withModel: false });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await openTab(context, app, "chat");
    setDiagnose(async () => page.evaluate(() => `${location.pathname}\n${document.body.innerText.slice(0, 800)}`));
    await page.waitForSelector('nav[aria-label="Main"]');
    const doc = await value(page, "create_document", { title: "Field notes", docType: "document", content: "<p>Soil.</p>" });
    const note = await value(page, "create_note", { title: "Seminar ideas", content: "<p>Ask about soil.</p>" });
    const sheet = await value(page, "create_spreadsheet_cmd", { title: "Budget", data: { title: "Budget", sheets: [{ id: "s1", name: "Sheet 1", cells: {} }] }, scopeId: null });
    const diagram = await value(page, "create_document", { title: "Flow", docType: "diagram", content: '<h1>Flow</h1><pre><code class="language-mermaid">graph TD\n  A --&gt; B</code></pre>' });
    const project = await value(page, "create_project", { name: "Thesis", description: "", domain: "" });

    // [where, the record's check, the opener, the dialog's name]
    const dialogs = [
      ["documents", async () => (await value(page, "get_documents")).some((d) => d.id === doc.id), () => page.getByRole("button", { name: "Delete document" }).first(), "Delete document?"],
      ["notes", async () => (await value(page, "get_note", { id: note.id })) !== null, () => page.getByRole("button", { name: "Delete note" }).first(), "Delete note?"],
      ["tables", async () => (await value(page, "get_spreadsheets")).some((s) => s.id === sheet.id), () => page.getByRole("button", { name: "Delete Budget", exact: true }), "Delete spreadsheet?"],
      ["diagrams", async () => (await value(page, "get_document", { id: diagram.id })) !== null, () => page.getByRole("button", { name: "Delete Flow", exact: true }), null],
      [`diagrams/${encodeURIComponent(diagram.id)}`, async () => (await value(page, "get_document", { id: diagram.id })) !== null, () => page.getByTitle("Delete diagram"), null],
      ["projects", async () => (await value(page, "get_projects")).some((p) => p.id === project.id), () => page.getByRole("button", { name: "Delete project Thesis" }), "Delete project?"],
    ];
    for (const [route, stillThere, opener, name] of dialogs) {
      await check(`${route}: the delete dialog opens on Cancel; Enter keeps the record; Delete reads 4.5:1 in both themes`, async () => {
        await page.goto(`${app.url}${route}`);
        const button = opener();
        await button.waitFor({ state: "attached", ...WAIT });
        await button.focus();
        await page.keyboard.press("Enter");
        const dialog = name ? page.getByRole("dialog", { name }) : page.getByRole("dialog");
        await dialog.waitFor(WAIT);
        await page.waitForFunction(() => document.activeElement?.textContent === "Cancel", null, WAIT);
        assert.equal(await focused(page), "Cancel");
        const del = dialog.getByRole("button", { name: "Delete", exact: true });
        for (const theme of ["light", "dark"]) {
          await paintTheme(page, theme);
          const { ratio, text, under } = await contrastIn(page, del);
          assert.ok(ratio >= 4.5, `Delete in the ${theme} theme: ${ratio.toFixed(2)}:1 (text ${text}, under it ${under})`);
          await shot(page, `delete-dialog-${route.replace(/\W+/g, "-")}-${theme}`);
        }
        await paintTheme(page, "light");
        await page.keyboard.press("Enter");
        await dialog.waitFor({ state: "detached", ...WAIT });
        assert.ok(await stillThere(), "the record is still stored");
      });
    }
  } finally {
    await browser.close();
    app.stop();
  }
});
