// Loads the interface from `lumra-ai --headless` in Debian's Chromium and
// invokes commands through the page's bridge object.
//   LUMRA_APP_BINARY  the lumra-ai executable
//   LUMRA_UI_DIR      the ui/ folder (for playwright-core)
//   LUMRA_CHROMIUM    the browser (default /usr/bin/chromium)
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const assert = require("node:assert/strict");

const { startApp, launchBrowser, results, check } = require(path.join(process.env.LUMRA_UI_DIR, "tests", "browser", "harness.cjs"));

(async () => {
  // A fresh home without a model file.
  const app = await startApp({}, { withModel: false });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-chromium-"));
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    // Any script, frame or plugin the policy blocks would be reported here.
    await page.addInitScript(() => {
      window.__violations = [];
      document.addEventListener("securitypolicyviolation", (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
    });
    const entry = await page.goto(`${app.url}#token=${app.token}`);

    await check("the page boots and reaches the backend through the bridge", async () => {
      await page.waitForSelector('nav[aria-label="Main"]', { timeout: 15000 });
      const stage = await page.evaluate(() => window.__LUMRA_IPC__.invoke("model_startup_status", {}));
      assert.equal(typeof stage.stage, "string");
      assert.equal(await page.title(), "LUMRA AI");
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), "light");
    });

    await check("the entry page and its scripts come with the content-security policy and boot under it", async () => {
      const policy = entry.headers()["content-security-policy"];
      assert.match(policy, /^script-src 'self' 'sha256-[A-Za-z0-9+/]+=*'; object-src 'none'; base-uri 'self'; frame-ancestors 'none'$/);
      assert.equal(entry.headers()["x-frame-options"], "DENY");
      const script = await page.evaluate(() => document.querySelector("script[type=module]").getAttribute("src"));
      const asset = await page.evaluate(async (src) => {
        const res = await fetch(src);
        return { type: res.headers.get("content-type"), policy: res.headers.get("content-security-policy") };
      }, script);
      assert.equal(asset.type, "text/javascript");
      assert.equal(asset.policy, policy);
      assert.deepEqual(await page.evaluate(() => window.__violations), []);
    });

    await check("the token leaves the address bar", async () => {
      assert.equal(await page.evaluate(() => location.hash), "");
    });

    await check("commands answer through the page's bridge object with their texts unchanged", async () => {
      const answers = await page.evaluate(async () => {
        const bridge = window.__LUMRA_IPC__;
        const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e }));
        return {
          unknown: await settle(bridge.invoke("get_Notes", {})),
          badArg: await settle(bridge.invoke("get_notes", { limit: -1 })),
          missing: await settle(bridge.invoke("chat_send", { tabId: "t" })),
        };
      });
      assert.deepEqual(answers.unknown, { ok: false, e: "Command get_Notes not found" });
      assert.deepEqual(answers.badArg, { ok: false, e: "invalid args `limit` for command `get_notes`: invalid value: integer `-1`, expected u32" });
      assert.deepEqual(answers.missing, { ok: false, e: "invalid args `message` for command `chat_send`: command chat_send missing required key message" });
    });

    await check("an interface route reloads into the interface with the stored token", async () => {
      await page.goto(`${app.url}chat`);
      await page.waitForSelector('nav[aria-label="Main"]', { timeout: 15000 });
      assert.equal(typeof (await page.evaluate(() => window.__LUMRA_IPC__.invoke("model_startup_status", {}))).stage, "string");
    });

    await check("a stored dark theme is there at the first paint", async () => {
      await page.evaluate(() => localStorage.setItem("lumra_theme", "dark"));
      await page.addInitScript(() => {
        document.addEventListener("DOMContentLoaded", () => {
          window.__themeAtLoad = document.documentElement.getAttribute("data-theme");
        });
      });
      await page.reload();
      await page.waitForFunction(() => window.__themeAtLoad !== undefined);
      assert.equal(await page.evaluate(() => window.__themeAtLoad), "dark");
      await page.evaluate(() => localStorage.setItem("lumra_theme", "sepia"));
      await page.reload();
      await page.waitForFunction(() => window.__themeAtLoad !== undefined);
      assert.equal(await page.evaluate(() => window.__themeAtLoad), "light");
    });

    await check("a page of another origin cannot frame the interface", async () => {
      const other = await browser.newPage();
      await other.setContent(`<iframe id="f" src="${app.url}"></iframe>`);
      const framed = other.frames().find((f) => f !== other.mainFrame());
      const title = framed ? await framed.evaluate(() => document.title).catch(() => "") : "";
      assert.notEqual(title, "LUMRA AI");
      await other.close();
    });

    await check("a page of another origin cannot use the bridge", async () => {
      const other = await browser.newPage();
      await other.goto("about:blank");
      const status = await other.evaluate(async ({ url, token }) => {
        try {
          const res = await fetch(`${url}ipc/get_notes`, { method: "POST", headers: { Authorization: `Bearer ${token}` }, body: "{}" });
          return res.status;
        } catch {
          return "blocked";
        }
      }, { url: app.url, token: app.token });
      assert.ok(status === 403 || status === "blocked", `status ${status}`);
    });
  } finally {
    await browser.close();
    app.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${results.passed} passed, ${results.failed} failed`);
  process.exit(results.failed === 0 ? 0 : 1);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
