// Shapes and equations in the document editor, in Debian's Chromium against
// the real `lumra-ai --headless`: a shape restyled from its "Style" editor
// is stored whole; an equation edited in place is stored and drawn by
// KaTeX; switched to inline it flows with the text and stays inline.
"use strict";
const assert = require("node:assert/strict");

const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { para, docOf, storedChildren, storedPayload, actualSize, runEditorJourney } = require("./editor_documents.cjs");
const { check, value, until } = require("./harness.cjs");

const WAIT = { timeout: 20000 };

// The theme is painted on the root directly (the editor page has no
// sidebar); each view is screenshot and checked with axe-core.
const shotBothThemes = assertAccessibleBothThemes;

const SHAPE = { kind: "rounded-rect", layout: "free", width: 300, freePosition: { x: 420, y: 380 } };
const EQUATION = { mode: "block", expression: "E = mc^2", layout: "inline", width: 340 };
const INTEGRAL = "\\int_0^1 x^2\\,dx = \\frac{1}{3}";

runEditorJourney(async (page, app) => {
  const content = docOf(
    para("Shapes and equations."),
    { type: "shape-block", version: 1, payload: SHAPE },
    { type: "math-block", version: 1, payload: EQUATION },
    para("Text after the equation."),
    // Drawn only to be looked at in the screenshots.
    { type: "shape-block", version: 1, payload: { kind: "callout", fill: "#ffffff", stroke: "#1a1a1a", strokeWidth: 2, layout: "wrap-left", width: 240 } },
    { type: "shape-block", version: 1, payload: { kind: "line", stroke: "#C98A00", strokeWidth: 3, layout: "wrap-left", width: 240 } },
  );
  const id = (await value(page, "create_document", { title: "Figures", docType: "document", content })).id;
  await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
  await actualSize(page);
  // The free shape is the one restyled; the others are there to be looked at.
  const shape = page.locator(".editor-shape").first();
  await shape.waitFor(WAIT);

  await check("a shape restyled as a filled circle is stored whole, and drawn so", async () => {
    assert.equal(await shape.evaluate((el) => el.closest(".block-frame").getAttribute("data-block-layout")), "free");
    await shape.getByRole("button", { name: "Style" }).click();
    await shape.getByLabel("Type").selectOption({ label: "Circle" });
    await shape.getByLabel("Fill").fill("#3366ff");
    const stored = await storedPayload(page, id, "shape-block", "the circle's payload", (p) => p.kind === "circle" && p.fill === "#3366ff");
    assert.deepEqual(stored, {
      kind: "circle", fill: "#3366ff", stroke: "transparent", strokeWidth: 0, cornerRadius: 8, opacity: 1,
      layout: "free", width: 300, freePosition: { x: 420, y: 380 },
    });
    const circle = shape.locator("svg circle");
    await circle.waitFor(WAIT);
    assert.equal(await circle.getAttribute("fill"), "#3366ff");
    // The view box follows the measured area: a circle's area is square.
    const [w, h] = (await shape.locator("svg").getAttribute("viewBox")).split(" ").slice(2).map(Number);
    assert.ok(w > 200 && Math.abs(w - h) < 1, `a square view box, not ${w} × ${h}`);
    assert.equal(Number(await circle.getAttribute("r")), Math.min(w, h) / 2);
    await shape.getByText("Shape · circle").waitFor(WAIT);
    await shape.getByRole("button", { name: "Delete shape" }).scrollIntoViewIfNeeded();
    await shotBothThemes(page, "editor-shapes-style");
  });

  await check("an equation edited in place is stored and typeset by KaTeX in display mode", async () => {
    await page.locator(".editor-equation .katex-display").waitFor(WAIT);
    await page.locator(".editor-equation__formula").dblclick();
    const field = page.getByPlaceholder("\\frac{a}{b}");
    await field.waitFor(WAIT);
    // The whole expression is selected: typing replaces it.
    await page.keyboard.type(INTEGRAL);
    await shotBothThemes(page, "editor-shapes-editing");
    await page.keyboard.press("Enter");
    await field.waitFor({ state: "detached", timeout: 20000 });
    const stored = await storedPayload(page, id, "math-block", "the new expression", (p) => p.expression === INTEGRAL);
    assert.deepEqual(stored, { ...EQUATION, expression: INTEGRAL });
    const annotation = page.locator(".editor-equation__formula .katex-display annotation");
    await until("KaTeX's drawing of the integral", async () => (await annotation.count()) === 1 && (await annotation.textContent()) === INTEGRAL);
    assert.ok(await page.locator(".editor-equation__formula .katex-html .mfrac").count() > 0, "the fraction is drawn");
    const typed = (await storedChildren(page, id)).find((c) => c.type === "paragraph").children[0].text;
    assert.equal(typed, "Shapes and equations.", "the keys stayed in the equation's field");
    await shotBothThemes(page, "editor-shapes-block");
  });

  await check("an equation switched to inline flows with the text and stays inline after a reload", async () => {
    await page.locator(".editor-equation").hover();
    await page.getByTitle("Show inline with text").click();
    await storedPayload(page, id, "math-block", "the inline mode", (p) => p.mode === "inline" && p.expression === INTEGRAL);
    const inline = page.locator('[data-math-block="inline"] .editor-equation-inline .katex');
    await inline.waitFor(WAIT);
    assert.equal(await page.locator("[data-math-block]").evaluate((el) => getComputedStyle(el).display), "inline-block");
    assert.equal(await page.locator(".katex-display").count(), 0, "not in display mode");
    assert.equal(await page.getByTitle("Show inline with text").count(), 0, "no way back to block mode");
    await page.reload();
    await page.locator(".lumrae-editor-content").waitFor(WAIT);
    await actualSize(page);
    await page.locator('[data-math-block="inline"] .editor-equation-inline .katex').waitFor(WAIT);
    await page.locator('.editor-shape[data-kind="circle"] svg circle').waitFor(WAIT);
    await shotBothThemes(page, "editor-shapes-inline");
  });
});
