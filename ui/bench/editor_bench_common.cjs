// What the editor benchmarks share: a document of about a letter page of
// text per page, the key probe, opening the Editor page, a plain
// contenteditable holding the same drawing, and typing.
"use strict";

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];
const fixed = (n) => n.toFixed(1).padStart(7);

// About one letter page of text: a heading, four paragraphs with marks and a link, a list.
function pageOf(n) {
  const text = (t, format = 0) => ({ type: "text", version: 1, text: t, format, mode: "normal", style: "", detail: 0 });
  const element = (type, children, extra = {}) => ({ type, version: 1, format: "", indent: 0, direction: "ltr", children, ...extra });
  const paragraph = (i) =>
    element("paragraph", [
      text(`Section ${n}.${i}: the harbour walk continues past `),
      text("two bridges", 1),
      text(", the "),
      text("old market", 2),
      text(" and the ferry landing, where "),
      element("link", [text("the timetable")], { url: `https://example.org/${n}/${i}`, rel: null, target: null, title: null }),
      text(" lists the crossings of the day; the river is wide here and the light changes quickly over the water."),
    ], { textFormat: 0, textStyle: "" });
  const item = (t, value) => element("listitem", [text(t)], { value });
  return {
    type: "page",
    version: 1,
    page: { size: "letter", orientation: "portrait", margins: { top: 64, right: 72, bottom: 64, left: 72 }, background: "#ffffff", headerText: null, footerText: null },
    children: [
      element("heading", [text(`Chapter ${n}`)], { tag: "h2" }),
      ...[1, 2, 3, 4].map(paragraph),
      element("list", [item("First point of the section", 1), item("Second point, with more words", 2)], { listType: "bullet", start: 1, tag: "ul" }),
      paragraph(5),
    ],
  };
}
const documentOf = (pages) => JSON.stringify({ root: { type: "root", version: 1, format: "", indent: 0, direction: "ltr", children: Array.from({ length: pages }, (_, i) => pageOf(i + 1)) } });

// Installed in every page: key event times and the frame after each.
function keyProbe() {
  window.__keys = [];
  document.addEventListener(
    "keydown",
    (e) => {
      const at = e.timeStamp;
      requestAnimationFrame(() => window.__keys.push(performance.now() - at));
    },
    true,
  );
}

async function openEditor(page, id) {
  return page.evaluate(async (id) => {
    const t0 = performance.now();
    history.pushState({}, "", `/editor/${encodeURIComponent(id)}`);
    dispatchEvent(new PopStateEvent("popstate"));
    await new Promise((resolve) => {
      const ready = () => document.querySelector(".lumrae-editor-content .editor-page p");
      const check = () => (ready() ? resolve() : requestAnimationFrame(check));
      check();
    });
    await new Promise((r) => requestAnimationFrame(() => r()));
    return performance.now() - t0;
  }, id);
}

async function openPlain(page, html, css) {
  return page.evaluate(async ({ html, css }) => {
    const style = document.createElement("style");
    style.textContent = css;
    document.head.append(style);
    const t0 = performance.now();
    const box = document.createElement("div");
    box.contentEditable = "true";
    box.className = "plain-box";
    box.style.cssText = "position:fixed;inset:0;overflow:auto;background:#fff;color:#111;font:15px/1.7 sans-serif;z-index:99999";
    box.innerHTML = html;
    document.body.append(box);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
    return performance.now() - t0;
  }, { html, css });
}

async function typeKeys(page, target, keys) {
  await page.locator(target).first().click();
  await page.keyboard.press("End");
  await page.evaluate(() => (window.__keys = []));
  for (let i = 0; i < keys; i++) {
    await page.keyboard.type(i % 12 === 11 ? " " : "x");
    // Room for the frame after the key, as a typist leaves it.
    await page.waitForTimeout(30);
  }
  await page.waitForTimeout(100);
  return page.evaluate(() => window.__keys.slice());
}

// The editor's own drawing of the document and its styles, for the plain page.
async function drawnEditor(page) {
  return page.evaluate(() => ({
    html: document.querySelector(".lumrae-editor-content").innerHTML,
    css: [...document.styleSheets].map((sheet) => { try { return [...sheet.cssRules].map((rule) => rule.cssText).join("\n"); } catch { return ""; } }).join("\n"),
  }));
}

module.exports = { median, p95, fixed, pageOf, documentOf, keyProbe, openEditor, openPlain, typeKeys, drawnEditor };
