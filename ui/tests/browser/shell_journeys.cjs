// The interface shell walked as a user would, in Debian's Chromium against
// the real `lumra-ai --headless` (fresh data folder, private network when
// the test runner gives one, no model server). Failures the backend cannot
// produce on demand are made with Playwright's request routing.
// Screenshots go to LUMRA_SCREENSHOT_DIR when it is set.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const {
  startApp, launchBrowser, openTab, invoke, Skip, results, check, shot, setTheme,
  runJourneys,
} = require("./harness.cjs");

const GAVE_UP = "Your local model could not start. Everything else in LUMRA works normally — relaunch LUMRA to try again.";

const noteTitles = async (page) => {
  const notes = await invoke(page, "get_notes", { limit: 100 });
  assert.ok(notes.ok, JSON.stringify(notes));
  return notes.v;
};

async function waitForNote(page, title, ms = 10000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const found = (await noteTitles(page)).find((n) => n.title === title);
    if (found) return found;
    await page.waitForTimeout(100);
  }
  throw new Error(`no note titled ${JSON.stringify(title)}; notes: ${JSON.stringify(await noteTitles(page))}`);
}

async function typeQuickNote(page, text) {
  await page.click('button[aria-label="Open quick note"]');
  const area = page.getByPlaceholder("Start typing...");
  await area.waitFor();
  await area.click();
  await page.keyboard.type(text);
}

runJourneys(async () => {
  // Short start-up waits: without a model server the runtime gives up in
  // about a second instead of minutes.
  const app = await startApp({ LUMRA_TEST_TIMINGS: "health_deadline=300,retry_pause=100" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await openTab(context, app, "chat");

    await check("unknown paths land on /chat with no history entry", async () => {
      const control = await openTab(context, app, "chat");
      await control.waitForSelector('nav[aria-label="Main"]');
      const base = await control.evaluate(() => history.length);
      await control.close();
      for (const route of ["no/such/page", "", "index.html", "assistant"]) {
        const p = await openTab(context, app, route);
        await p.waitForFunction(() => location.pathname === "/chat");
        assert.equal(await p.evaluate(() => history.length), base, route);
        await p.close();
      }
      // Inside a session too: the unknown entry is replaced, so Back leaves it behind.
      await page.evaluate(() => {
        history.pushState(null, "", "/nowhere");
        dispatchEvent(new PopStateEvent("popstate"));
      });
      await page.waitForFunction(() => location.pathname === "/chat");
      assert.equal(await page.evaluate(() => location.pathname), "/chat");
    });

    await check("without a model server the overlay ends on the final-failure text", async () => {
      await page.goto(`${app.url}chat`);
      await page.waitForFunction((text) => document.querySelector(".chat-empty__title")?.textContent === text, GAVE_UP, { timeout: 40000 });
      // Given up, the composer takes messages again (the backend says why).
      assert.equal(await page.getByRole("textbox", { name: "Message" }).isDisabled(), false);
      await shot(page, "chat-light");
      await setTheme(page, "dark");
      await shot(page, "chat-dark");
      await setTheme(page, "light");
    });

    await check("the theme is kept over a reload", async () => {
      await setTheme(page, "dark");
      await page.addInitScript(() => {
        document.addEventListener("DOMContentLoaded", () => {
          window.__themeAtLoad = document.documentElement.getAttribute("data-theme");
        });
      });
      await page.reload();
      await page.waitForSelector('nav[aria-label="Main"]');
      assert.equal(await page.evaluate(() => window.__themeAtLoad), "dark");
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), "dark");
      await setTheme(page, "light");
    });

    await check("a two-line Quick Note is stored under its first line", async () => {
      await typeQuickNote(page, "Shopping list\nmilk and eggs");
      await page.waitForFunction(() => document.querySelector(".notes-panel__state")?.textContent === "Saved", null, { timeout: 10000 });
      const note = await waitForNote(page, "Shopping list");
      assert.equal(note.preview, "Shopping list\nmilk and eggs");
      await shot(page, "quick-note-light");
      await setTheme(page, "dark");
      await shot(page, "quick-note-dark");
      await setTheme(page, "light");
      await page.click('.notes-panel button[aria-label="Close"]');
    });

    await check("a note typed and the tab closed at once is stored", async () => {
      const tab = await openTab(context, app, "notes");
      await tab.waitForSelector('nav[aria-label="Main"]');
      await typeQuickNote(tab, "Closing the tab at once");
      await tab.close({ runBeforeUnload: true });
      await waitForNote(page, "Closing the tab at once");
    });

    await check("a failed note save shows Not saved and the next edit saves it", async () => {
      await page.route("**/ipc/create_note", (route) =>
        route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: "disk full" }) }),
      );
      await typeQuickNote(page, "Offline thought");
      await page.waitForFunction(() => document.querySelector(".notes-panel__state")?.textContent === "Not saved", null, { timeout: 10000 });
      await page.unroute("**/ipc/create_note");
      await page.keyboard.type(", kept");
      await page.waitForFunction(() => document.querySelector(".notes-panel__state")?.textContent === "Saved", null, { timeout: 10000 });
      await waitForNote(page, "Offline thought, kept");
      await page.click('.notes-panel button[aria-label="Close"]');
    });

    await check("a task due today shows Reminders — 1 task due and opens its project", async () => {
      const made = await invoke(page, "create_project", { name: "Thesis", description: "", domain: "" });
      assert.ok(made.ok, JSON.stringify(made));
      const id = made.v.id;
      const today = await page.evaluate(() => {
        const d = new Date();
        return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
      });
      const saved = await invoke(page, "save_project_tasks", { scopeId: id, tasks: [{ id: "t1", text: "Send the draft", done: false, deadline: today }] });
      assert.ok(saved.ok, JSON.stringify(saved));
      await page.reload();
      const bell = page.getByRole("button", { name: "Reminders — 1 task due" });
      await bell.waitFor({ timeout: 10000 });
      await bell.click();
      const row = page.getByRole("menuitem", { name: /Send the draft/ });
      await row.waitFor();
      await shot(page, "reminders-light");
      await row.click();
      // The Projects page opens the project named in ?project= and then drops the query.
      await page.getByRole("heading", { name: "Thesis" }).waitFor({ timeout: 10000 });
      await page.getByText("Send the draft").first().waitFor({ timeout: 10000 });
      await page.waitForFunction(() => location.pathname === "/projects" && location.search === "");
    });

    await check("the Session Log and Research History panels open over the page", async () => {
      await page.goto(`${app.url}chat`);
      for (const [button, name] of [["Open session log", "session-log"], ["Open research history", "research-history"]]) {
        await page.click(`button[aria-label="${button}"]`);
        await page.waitForSelector(`.${name}:not(.${name}--entering)`);
        await page.waitForTimeout(250);
        await shot(page, `${name}-light`);
        await setTheme(page, "dark");
        await shot(page, `${name}-dark`);
        await setTheme(page, "light");
        await page.click(`.${name} button[aria-label="Close"]`);
      }
    });

    await check("an update the backend offers shows in the banner", async () => {
      await page.route("**/ipc/get_pending_update", (route) =>
        route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: true, value: { version: "9.9.9", notes: "A test build" } }) }),
      );
      await page.reload();
      await page.getByRole("status").filter({ hasText: "LUMRA v9.9.9 — A test build" }).waitFor();
      await page.getByRole("button", { name: "Later" }).click();
      await page.getByText("LUMRA v9.9.9").waitFor({ state: "detached" });
      await page.unroute("**/ipc/get_pending_update");
    });

    await check("Settings shows the real counts and path", async () => {
      const info = await invoke(page, "get_storage_info");
      assert.ok(info.ok, JSON.stringify(info));
      const doc = await invoke(page, "create_document", { title: "Report", docType: "document", content: "<p>hello</p>" });
      assert.ok(doc.ok, JSON.stringify(doc));
      const notes = (await noteTitles(page)).length;
      await page.goto(`${app.url}settings`);
      await page.getByRole("tab", { name: "Vantix" }).click();
      await page.waitForFunction(() => !document.querySelector('[data-testid="storage-notes"]')?.textContent?.includes("..."));
      const count = (key) => page.locator(`[data-testid="storage-${key}"] .vantix-card__count`).textContent();
      assert.equal(await count("notes"), String(notes));
      assert.equal(await count("documents"), "1");
      assert.equal(await page.locator('[data-testid="db-path"]').textContent(), "~/.local/share/LUMRA/lumra.db");
      assert.ok(fs.existsSync(path.join(app.home, ".local", "share", "LUMRA", "lumra.db")));
    });

    await check("Settings pages in both themes", async () => {
      await page.goto(`${app.url}settings`);
      await page.getByRole("heading", { name: "Preferences" }).waitFor();
      await page.waitForTimeout(300);
      await shot(page, "settings-general-light");
      await page.getByRole("tab", { name: "Vantix" }).click();
      await page.waitForTimeout(1200);
      await shot(page, "settings-vantix-light");
      await setTheme(page, "dark");
      await shot(page, "settings-vantix-dark");
      await page.getByRole("tab", { name: "General" }).click();
      await shot(page, "settings-general-dark");
      await setTheme(page, "light");
    });
  } finally {
    await browser.close();
    app.stop();
  }
});
