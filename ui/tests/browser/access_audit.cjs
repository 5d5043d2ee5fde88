// What the access journeys share: axe-core over the page in both themes,
// and what has the keyboard focus, in words.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const { shot, setTheme } = require("./harness.cjs");

const uiDir = process.env.LUMRA_UI_DIR || path.resolve(__dirname, "..", "..");
const AXE_SOURCE = fs.readFileSync(path.join(uiDir, "node_modules", "axe-core", "axe.min.js"), "utf8");
const THEMES = ["light", "dark"];

// axe-core over the whole page: the serious and critical violations, each
// with the nodes it found, so a failure names what to mend.
async function axeFindings(page) {
  if (!(await page.evaluate(() => typeof window.axe === "object"))) await page.evaluate(AXE_SOURCE);
  return page.evaluate(async () => {
    const run = await window.axe.run(document, { resultTypes: ["violations"] });
    return run.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => `${n.target.join(" ")}: ${n.failureSummary.replace(/\s+/g, " ")}`) }));
  });
}

// Headless Chromium advances transitions and animations only when it
// draws a frame, so a colour read after a theme change can still be the
// old theme's (a dark dialog's Delete read in light red). What is audited
// is the settled look: the page's transitions and animations are stopped.
async function settleLooks(page) {
  await page.evaluate(() => {
    if (document.getElementById("audit-settled")) return;
    const style = document.createElement("style");
    style.id = "audit-settled";
    style.textContent = "*, *::before, *::after { transition: none !important; animation: none !important; }";
    document.head.append(style);
  });
}

// The theme painted without a press on the theme button, for what a press
// outside would close (a menu, a popover) or a modal dialog keeps out of
// reach; `restore` puts the theme the page chose back.
async function paintTheme(page, theme) {
  await settleLooks(page);
  await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
}

// Both themes of what the page shows now: axe findings by theme, and a
// screenshot of each. The theme goes back to light. `paint` switches the
// theme without a press (see paintTheme), for open menus and dialogs.
async function auditBothThemes(page, name, findings, { paint = false } = {}) {
  await settleLooks(page);
  for (const theme of THEMES) {
    if (paint) await paintTheme(page, theme);
    else await setTheme(page, theme);
    // Transitions of colours run 0.18 s: let them end before reading contrast.
    await page.waitForTimeout(350);
    await shot(page, `${name}-${theme}`);
    for (const f of await axeFindings(page)) findings.push({ view: `${name} (${theme})`, ...f });
  }
  if (paint) await paintTheme(page, "light");
  else await setTheme(page, "light");
}

// Both themes painted (see paintTheme) with a screenshot of each, failing
// on any serious or critical axe finding.
async function assertAccessibleBothThemes(page, name) {
  const findings = [];
  await auditBothThemes(page, name, findings, { paint: true });
  if (findings.length > 0) throw new Error(`axe-core findings: ${JSON.stringify(findings, null, 1)}`);
}

// What has the focus, in words: its accessible label, else its text, else its tag.
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return "(body)";
    return (el.getAttribute("aria-label") || el.textContent || el.getAttribute("placeholder") || el.tagName).trim().slice(0, 60);
  });

module.exports = { THEMES, axeFindings, settleLooks, paintTheme, auditBothThemes, assertAccessibleBothThemes, focused };
