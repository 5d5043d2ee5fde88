// The one way browser journeys (the interface's and the bridge's) and the
// browser benchmarks in ui/bench start the application: a real
// `lumra-ai --headless` on a fresh data folder and Debian's Chromium driven
// by playwright-core (no browser is downloaded).
//   LUMRA_APP_BINARY  the lumra-ai executable
//   LUMRA_UI_DIR      the ui/ folder (for playwright-core)
//   LUMRA_CHROMIUM    the browser (default /usr/bin/chromium)
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const uiDir = process.env.LUMRA_UI_DIR || path.resolve(__dirname, "..", "..");
const { chromium } = require(path.join(uiDir, "node_modules", "playwright-core"));

// The application in a process group of its own, ended with everything it
// started (model server, relay) by endApp, or at the latest when this
// process exits, a failed journey included.
const started = new Set();
function spawnApp(env) {
  const child = spawn(process.env.LUMRA_APP_BINARY, ["--headless"], { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
  started.add(child);
  child.on("exit", () => started.delete(child));
  return child;
}
function endApp(child) {
  try {
    process.kill(-child.pid, "SIGKILL");
  } catch {
    // the group has ended already
  }
}
process.on("exit", () => started.forEach(endApp));

// HOME is the fresh folder and XDG_DATA_HOME is unset, so the library
// lands in its default place under the home: ~/.local/share/LUMRA/lumra.db.
// A sparse model file over 1 MiB stands at the default place, as on a
// machine where the model was downloaded (`withModel: false` leaves it out).
function startApp(extraEnv = {}, { withModel = true } = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-ui-"));
  if (withModel) {
    const models = path.join(home, ".local", "share", "lumra-ai", "models");
    fs.mkdirSync(models, { recursive: true });
    const model = path.join(models, "lumra-Q4_K_M.gguf");
    fs.closeSync(fs.openSync(model, "w"));
    fs.truncateSync(model, 2 * 1024 * 1024);
  }
  const env = { ...process.env, HOME: home, NO_COLOR: "1", ...extraEnv };
  delete env.XDG_DATA_HOME;
  return new Promise((resolve, reject) => {
    const child = spawnApp(env);
    let out = "";
    const timer = setTimeout(() => {
      endApp(child);
      reject(new Error(`no bridge line; output: ${out}`));
    }, 20000);
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /LUMRA bridge listening on (http:\/\/127\.0\.0\.1:\d+\/)\n/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      const file = JSON.parse(fs.readFileSync(path.join(home, ".local", "share", "lumra-ai", "bridge.json"), "utf8"));
      resolve({
        child,
        home,
        url: m[1],
        token: file.token,
        stop() {
          endApp(child);
          fs.rmSync(home, { recursive: true, force: true });
        },
      });
    });
    child.on("exit", (code) => reject(new Error(`lumra-ai ended with ${code}: ${out}`)));
  });
}

// Ends the application as the system would (SIGTERM), so it stops the model
// server and relay it started; SIGKILL after 5 s, then the folder goes.
function stopAppGently(app) {
  return new Promise((resolve) => {
    if (app.child.exitCode !== null || app.child.signalCode !== null) return resolve();
    const timer = setTimeout(resolve, 5000);
    app.child.once("exit", () => {
      clearTimeout(timer);
      resolve();
    });
    app.child.kill("SIGTERM");
  }).then(() => app.stop());
}

function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.LUMRA_CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

// A tab of the interface: the first load carries the token in the fragment.
async function openTab(context, app, route = "") {
  const page = await context.newPage();
  await page.goto(`${app.url}${route}#token=${app.token}`);
  return page;
}

// A backend command through the page's own bridge object.
function invoke(page, cmd, args = {}) {
  return page.evaluate(
    ({ cmd, args }) => window.__LUMRA_IPC__.invoke(cmd, args).then((v) => ({ ok: true, v }), (e) => ({ ok: false, e })),
    { cmd, args },
  );
}

// Journeys as TAP-style lines: `check` runs one and counts it; a body that
// throws `Skip` is counted as skipped. A journey file may set a `diagnose`
// whose text follows each failure (what the page showed, say).
class Skip extends Error {}
const results = { passed: 0, failed: 0, skipped: 0 };
let diagnose = null;
function setDiagnose(fn) {
  diagnose = fn;
}
async function check(name, body) {
  try {
    await body();
    results.passed++;
    console.log(`ok - ${name}`);
  } catch (err) {
    if (err instanceof Skip) {
      results.skipped++;
      console.log(`ok - ${name} # SKIP ${err.message}`);
      return;
    }
    results.failed++;
    console.log(`not ok - ${name}\n  ${String(err && err.stack ? err.stack : err).replace(/\n/g, "\n  ")}`);
    if (diagnose) console.log(`  ${(await diagnose().catch((e) => String(e))).replace(/\n/g, "\n  ")}`);
  }
}

// A screenshot into LUMRA_SCREENSHOT_DIR, when it is set.
async function shot(page, name) {
  const shots = process.env.LUMRA_SCREENSHOT_DIR || "";
  if (!shots) return;
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

async function setTheme(page, mode) {
  const now = await page.evaluate(() => document.documentElement.getAttribute("data-theme"));
  if (now !== mode) await page.click('button[aria-label="Toggle theme"]');
  await page.waitForFunction((m) => document.documentElement.getAttribute("data-theme") === m, mode);
}

module.exports = {
  startApp, spawnApp, endApp, stopAppGently, launchBrowser, openTab, invoke, Skip, results, setDiagnose, check, shot, setTheme,
};
