// A model server that cannot start, as the user meets it: an older
// llama-server that refuses one of the application's start arguments
// writes why and exits at once. The chat page says the model could not
// start, with that reason, as text; a message sent anyway is answered with
// the same. Real `lumra-ai --headless` in Debian's Chromium, in a private
// network (the application frees the fixed model ports).
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { startApp, launchBrowser, openTab, check, runJourneys, until } = require("./harness.cjs");
const { assertAccessibleBothThemes } = require("./access_audit.cjs");

const GAVE_UP = "Your local model could not start. Everything else in LUMRA works normally — relaunch LUMRA to try again.";
// What such a server prints, with markup in it that must stay text.
const REFUSAL = "error: invalid argument: --load-mode <b>mmap</b>";
const REASON = `llama-server exited before it was ready: ${REFUSAL}`;

runJourneys(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-old-llama-"));
  const server = path.join(work, "llama-server");
  fs.writeFileSync(server, `#!/bin/sh\nprintf '%s\\n' '${REFUSAL}' >&2\nexit 1\n`, { mode: 0o755 });
  const app = await startApp({ "LUMRA_LLAMA-SERVER": server, LUMRA_TEST_TIMINGS: "retry_pause=200,port_free_pause=50" });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await openTab(context, app, "chat");

    await check("the chat page says the model could not start and why, as text", async () => {
      await page.waitForFunction((text) => document.querySelector(".chat-empty__title")?.textContent === text, GAVE_UP, {
        timeout: 60000,
      });
      const detail = page.locator(".chat-loading-detail");
      assert.equal(await detail.textContent(), REASON);
      assert.equal(await page.locator(".chat-loading-detail b").count(), 0);
      await assertAccessibleBothThemes(page, "chat-model-could-not-start");
    });

    await check("a message sent anyway is answered with the reason, not a warming-up notice", async () => {
      const input = page.getByRole("textbox", { name: "Message" });
      assert.equal(await input.isDisabled(), false);
      await input.fill("Summarise my notes");
      await input.press("Enter");
      const answer = page.locator(".chat-message--assistant").last();
      const text = await until(
        "the answer",
        async () => {
          const shown = (await answer.count()) > 0 ? await answer.textContent() : "";
          return /relaunch LUMRA to try again/.test(shown) && shown;
        },
        30000,
      );
      assert.ok(text.includes(`The local model could not start: ${REASON}.`), text);
      assert.ok(!text.includes("warming up"), text);
      assert.equal(await answer.locator("b").count(), 0);
      await assertAccessibleBothThemes(page, "chat-model-could-not-start-answer");
    });
  } finally {
    await browser.close();
    app.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
