// The interface for keyboard and screen-reader users, in Debian's Chromium
// against the real `lumra-ai --headless` (no model server): axe-core over
// the chat page, the three panels and Settings in both themes, a keyboard
// walk through the shell and its panels, and the update banner's row and
// its failure. A stored conversation and research entries that only a
// model could make are given with Playwright's request routing.
// Screenshots go to LUMRA_SCREENSHOT_DIR when it is set.
"use strict";
const assert = require("node:assert/strict");

const { startApp, launchBrowser, openTab, invoke, results, check, shot, setTheme, runJourneys } = require("./harness.cjs");
const { THEMES, auditBothThemes, focused } = require("./access_audit.cjs");

const ago = (minutes) => new Date(Date.now() - minutes * 60000).toISOString();

const CONVERSATION = { id: "conv-1", title: "Reading list for the thesis", scope_id: null, updated_at: ago(5), metadata: { session_tags: [{ type: "feedback" }] } };
const MESSAGES = [
  { id: "m1", role: "user", content: "Which sources cover soil carbon?", tool_calls_json: null, created_at: ago(6) },
  {
    id: "m2",
    role: "assistant",
    content:
      "Three are worth reading:\n\n1. **Lal (2004)**, a review\n2. *Smith et al.*, field data\n\n`carbon_stock = area * depth` and a [link](https://example.org/soil).\n\n```python\nif stock != 0 and depth >= 1:\n    print(stock -> depth)\n```",
    tool_calls_json: null,
    created_at: ago(5),
  },
];
const RESEARCH = [
  { id: "r1", kind: "search", scope_id: null, query: "soil carbon review", url: null, title: null, snippet: null, saved: false, created_at: ago(30) },
  { id: "r2", kind: "reading", scope_id: null, query: null, url: "https://example.org/soil", title: "Soil carbon stocks", snippet: "A field study of stocks and depth.", saved: true, created_at: ago(20) },
];

const answer = (value) => (route) => route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: true, value }) });

async function openPanel(page, button) {
  const opener = page.getByRole("button", { name: button });
  await opener.focus();
  await page.keyboard.press("Enter");
}

runJourneys(async () => {
  // Short start-up waits: without a model server the runtime gives up in
  // about a second. This build names no update feed, so an installation
  // fails with the backend's own text.
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await openTab(context, app, "chat");
    await page.route("**/ipc/get_scoped_conversations", answer([CONVERSATION]));
    await page.route("**/ipc/get_conversation_messages", answer(MESSAGES));
    // The chat page opens a stored conversation with a window of its newest messages.
    await page.route("**/ipc/get_conversation_window", answer({ has_earlier: false, messages: MESSAGES }));
    await page.route("**/ipc/get_research_history", answer(RESEARCH));
    await page.waitForSelector('nav[aria-label="Main"]');
    await page.evaluate(() => document.fonts.ready);

    await check("the body and code faces are the shipped Inter and JetBrains Mono, loaded from the interface", async () => {
      const faces = await page.evaluate(async () => {
        await Promise.all([document.fonts.load('16px "Inter"'), document.fonts.load('16px "JetBrains Mono"'), document.fonts.load('16px "Sora"')]);
        return [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family.replace(/"/g, ""));
      });
      for (const family of ["Inter", "JetBrains Mono", "Sora"]) assert.ok(faces.includes(family), `${family} not loaded: ${faces}`);
      const sources = await page.evaluate(() => performance.getEntriesByType("resource").map((r) => r.name).filter((n) => n.endsWith(".woff2")));
      const origin = new URL(app.url).origin;
      assert.ok(sources.length >= 3 && sources.every((s) => s.startsWith(`${origin}/`)), JSON.stringify(sources));
      assert.match(await page.evaluate(() => getComputedStyle(document.body).fontFamily), /^"?Inter"?/);
    });

    await check("axe-core: the chat page, the three panels and Settings in both themes have no serious or critical violations", async () => {
      const findings = [];
      await page.waitForFunction(() => document.querySelector(".chat-empty__title")?.textContent?.startsWith("Your local model could not start"), null, { timeout: 40000 });
      await auditBothThemes(page, "a11y-chat-start", findings);

      await page.click('button[aria-label="Open session log"]');
      await page.getByRole("button", { name: /Reading list for the thesis/ }).click();
      await page.getByText("Which sources cover soil carbon?").waitFor();
      await auditBothThemes(page, "a11y-session-log", findings);
      await page.getByRole("button", { name: "Open", exact: true }).click();
      await page.getByRole("region", { name: "Messages" }).getByText("Three are worth reading").waitFor();
      await auditBothThemes(page, "a11y-chat-messages", findings);

      await page.click('button[aria-label="Open research history"]');
      await page.getByText("Soil carbon stocks").waitFor();
      await auditBothThemes(page, "a11y-research-history", findings);
      await page.click('.research-history button[aria-label="Close"]');

      await page.click('button[aria-label="Open quick note"]');
      await page.getByPlaceholder("Start typing...").waitFor();
      await auditBothThemes(page, "a11y-quick-note", findings);
      await page.click('.notes-panel button[aria-label="Close"]');

      await page.goto(`${app.url}settings`);
      await page.getByRole("heading", { name: "Preferences" }).waitFor();
      await auditBothThemes(page, "a11y-settings-general", findings);
      await page.getByRole("tab", { name: "Vantix" }).click();
      await page.waitForFunction(() => !document.querySelector('[data-testid="storage-notes"]')?.textContent?.includes("..."));
      await auditBothThemes(page, "a11y-settings-vantix", findings);
      assert.equal(findings.length, 0, JSON.stringify(findings, null, 1));
    });

    await check("code in a chat answer is drawn in the shipped JetBrains Mono, as typed (no ligatures)", async () => {
      await page.goto(`${app.url}chat`);
      await page.click('button[aria-label="Open session log"]');
      await page.getByRole("button", { name: /Reading list for the thesis/ }).click();
      await page.getByRole("button", { name: "Open", exact: true }).click();
      const block = page.locator(".chat-code-block code");
      await block.waitFor({ timeout: 20000 });
      const looks = await page.evaluate(() =>
        [".chat-code-block code", ".chat-inline-code"].map((selector) => {
          const cs = getComputedStyle(document.querySelector(selector));
          return [selector, cs.fontFamily.split(",")[0].trim(), cs.fontVariantLigatures];
        }),
      );
      assert.deepEqual(looks, [
        [".chat-code-block code", '"JetBrains Mono"', "none"],
        [".chat-inline-code", '"JetBrains Mono"', "none"],
      ]);
      // The face loads once text uses it; wait for that load rather than racing it.
      const loaded = await page.evaluate(() =>
        document.fonts.load('13px "JetBrains Mono"').then(() => document.fonts.check('13px "JetBrains Mono"')),
      );
      assert.ok(loaded, "the shipped face is loaded");
      await shot(page, "chat-code-font");
    });

    await check("axe-core: the project switcher and the reminders menu open, in both themes", async () => {
      const project = await invoke(page, "create_project", { name: "Thesis", description: "", domain: "" });
      assert.ok(project.ok, JSON.stringify(project));
      const today = await page.evaluate(() => {
        const d = new Date();
        return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
      });
      const tasks = [{ id: "task-1", text: "Send the draft", done: false, source: "Manual", priority: "high", deadline: today }];
      assert.ok((await invoke(page, "save_project_tasks", { scopeId: project.v.id, tasks })).ok);
      await page.goto(`${app.url}chat`);
      await page.waitForSelector('nav[aria-label="Main"]');
      const findings = [];
      await page.getByRole("button", { name: "All Projects" }).click();
      await page.getByRole("menuitemradio", { name: "Thesis" }).waitFor();
      await auditBothThemes(page, "a11y-project-switcher", findings, { paint: true });
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: "Reminders — 1 task due" }).click();
      await page.getByRole("menuitem", { name: /Send the draft/ }).waitFor();
      await auditBothThemes(page, "a11y-reminders-menu", findings, { paint: true });
      await page.keyboard.press("Escape");
      assert.deepEqual(findings, [], JSON.stringify(findings, null, 1));
    });

    await check("keyboard: Tab walks sidebar, top bar, chat tabs, messages and composer; Escape closes each panel and focus returns", async () => {
      await page.goto(`${app.url}chat`);
      await page.click('button[aria-label="Open session log"]');
      await page.getByRole("button", { name: /Reading list for the thesis/ }).click();
      await page.getByRole("button", { name: "Open", exact: true }).click();
      await page.getByRole("region", { name: "Messages" }).waitFor();
      // From the first control of the page, as a keyboard user starts.
      await page.getByRole("button", { name: "Assistant" }).focus();
      const order = ["Assistant"];
      for (let i = 0; i < 40; i++) {
        await page.keyboard.press("Tab");
        const now = await focused(page);
        order.push(now);
        if (now === "Messages") break;
      }
      const at = (name) => {
        const i = order.indexOf(name);
        assert.ok(i >= 0, `${name} never had the focus; order: ${JSON.stringify(order)}`);
        return i;
      };
      const sequence = ["Assistant", "Settings", "All Projects", "Open research history", "Open session log", "Open quick note", "Chat 1", "New chat", "Messages"];
      const places = sequence.map(at);
      assert.deepEqual([...places].sort((a, b) => a - b), places, JSON.stringify(order));

      for (const [button, name, inside] of [
        ["Open session log", "Session Log", "tab"],
        ["Open research history", "Research History", "tab"],
        ["Open quick note", "Quick Note", "textarea"],
      ]) {
        await openPanel(page, button);
        const region = page.getByRole("region", { name });
        await region.waitFor();
        await page.waitForFunction(
          ({ name, inside }) => {
            const el = document.activeElement;
            const panel = document.querySelector(`section[aria-label="${name}"]`);
            return panel?.contains(el) && (inside === "tab" ? el.getAttribute("role") === "tab" : el.tagName === "TEXTAREA");
          },
          { name, inside },
        );
        await page.keyboard.press("Escape");
        await region.waitFor({ state: "detached" });
        assert.equal(await focused(page), button, `focus after ${name} closed`);
      }
    });

    await check("the update banner takes its own row: it never covers the top bar at 1280 and 800 px", async () => {
      await page.route("**/ipc/get_pending_update", answer({ version: "9.9.9", notes: "A test build with a longer note that runs on for a while" }));
      for (const width of [1280, 800]) {
        await page.setViewportSize({ width, height: 800 });
        await page.goto(`${app.url}chat`);
        const banner = page.getByRole("status").filter({ hasText: "LUMRA v9.9.9" });
        await banner.waitFor();
        await page.waitForTimeout(350);
        const [b, t] = await Promise.all([banner.boundingBox(), page.locator(".shell-topbar").boundingBox()]);
        const overlap = !(b.y + b.height <= t.y || t.y + t.height <= b.y || b.x + b.width <= t.x || t.x + t.width <= b.x);
        assert.equal(overlap, false, `at ${width} px banner ${JSON.stringify(b)} top bar ${JSON.stringify(t)}`);
        // Every control of the top bar is where a click lands on it.
        const hidden = await page.evaluate(() =>
          [...document.querySelectorAll(".shell-topbar button")]
            .filter((el) => {
              const r = el.getBoundingClientRect();
              return !el.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
            })
            .map((el) => el.getAttribute("aria-label") || el.textContent),
        );
        assert.deepEqual(hidden, [], `at ${width} px`);
        for (const theme of THEMES) {
          await setTheme(page, theme);
          await shot(page, `update-banner-${width}-${theme}`);
        }
        await setTheme(page, "light");
      }
      await page.setViewportSize({ width: 1280, height: 800 });
    });

    await check("a failed Update Now shows the backend's text; Try again asks again and Dismiss hides the banner", async () => {
      await page.goto(`${app.url}chat`);
      const banner = page.getByRole("status").filter({ hasText: "LUMRA v9.9.9" });
      await banner.waitFor();
      const direct = await invoke(page, "install_update");
      assert.equal(direct.ok, false, JSON.stringify(direct));
      assert.ok(typeof direct.e === "string" && direct.e.length > 0, JSON.stringify(direct));
      const asked = [];
      page.on("request", (r) => {
        if (r.url().endsWith("/ipc/install_update")) asked.push(r.url());
      });
      await banner.getByRole("button", { name: "Update Now" }).click();
      await banner.getByText(`Update failed (${direct.e})`).waitFor({ timeout: 15000 });
      const findings = [];
      await auditBothThemes(page, "update-failed", findings);
      assert.equal(findings.length, 0, JSON.stringify(findings, null, 1));
      await banner.getByRole("button", { name: "Try again" }).click();
      await banner.getByText(`Update failed (${direct.e})`).waitFor({ timeout: 15000 });
      assert.equal(asked.length, 2);
      await banner.getByRole("button", { name: "Dismiss" }).click();
      await banner.waitFor({ state: "detached" });
      await page.unroute("**/ipc/get_pending_update");
    });
  } finally {
    await browser.close();
    app.stop();
  }
});
