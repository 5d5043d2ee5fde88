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
function freshHome({ withModel = true } = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-ui-"));
  if (withModel) {
    const models = path.join(home, ".local", "share", "lumra-ai", "models");
    fs.mkdirSync(models, { recursive: true });
    const model = path.join(models, "lumra-Q4_K_M.gguf");
    fs.closeSync(fs.openSync(model, "w"));
    fs.truncateSync(model, 2 * 1024 * 1024);
  }
  return home;
}

// The environment of an application started in `home`.
function appEnv(home, extraEnv = {}) {
  const env = { ...process.env, HOME: home, NO_COLOR: "1", ...extraEnv };
  delete env.XDG_DATA_HOME;
  return env;
}

// The environment that runs the application on the stand-in model server
// answering from `scriptPath`, with short start-up pauses.
function standInModelEnv(scriptPath) {
  return {
    "LUMRA_LLAMA-SERVER": process.env.LUMRA_STANDIN,
    LUMRA_BLOCKRELAY: process.env.LUMRA_BLOCKRELAY,
    LUMRA_STANDIN_SCRIPT: scriptPath,
    LUMRA_TEST_TIMINGS: "health_poll=50,port_free_pause=50,retry_pause=200",
  };
}

function startApp(extraEnv = {}, { withModel = true } = {}) {
  const home = freshHome({ withModel });
  const env = appEnv(home, extraEnv);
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

// A command's value; a failed command fails the journey with its error.
async function value(page, cmd, args = {}) {
  const r = await invoke(page, cmd, args);
  if (!r.ok) throw new Error(`${cmd}: ${JSON.stringify(r.e)}`);
  return r.v;
}

// Polls `fn` every 100 ms until it answers something truthy, which it returns.
async function until(what, fn, ms = 10000) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await fn();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`gave up waiting for ${what}; last: ${JSON.stringify(last)}`);
}

// Until the stand-in model server answers as ready (at most 40 s).
async function waitForModel(page) {
  for (let i = 0; i < 200; i++) {
    const r = await invoke(page, "is_model_ready");
    if (r.ok && r.v === true) return;
    await page.waitForTimeout(200);
  }
  throw new Error("the stand-in model never became ready");
}

// Long enough for the colour transitions to have run.
const settle = (page) => page.waitForTimeout(400);

// A screenshot in each theme, each after the colour transitions have run.
// Over a dialog or menu the theme button cannot be reached: `overModal`
// sets the root's theme directly.
async function shotBoth(page, name, { overModal = false } = {}) {
  const theme = (mode) =>
    overModal ? page.evaluate((m) => document.documentElement.setAttribute("data-theme", m), mode) : setTheme(page, mode);
  await settle(page);
  await shot(page, `${name}-light`);
  await theme("dark");
  await settle(page);
  await shot(page, `${name}-dark`);
  await theme("light");
}

// A journey file's body, then the tally of its checks; the exit status says
// whether every check passed (a body that throws fails the file).
function runJourneys(body) {
  body().then(
    () => {
      console.log(`${results.passed} passed, ${results.failed} failed, ${results.skipped} skipped`);
      process.exit(results.failed === 0 ? 0 : 1);
    },
    (err) => {
      console.error(err);
      process.exit(1);
    },
  );
}

// A fresh work folder holding the stand-in model server's reply script
// (`replies` answered by marker, anything else "ok") and the files named in
// `files` (name → text). Answers the folder, the script's path and each file's path.
function scriptedModelFolder(prefix, replies, files = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const scriptPath = path.join(work, "script.json");
  fs.writeFileSync(scriptPath, JSON.stringify({ replies, default: { text: "ok" } }));
  const paths = {};
  for (const [name, text] of Object.entries(files)) {
    paths[name] = path.join(work, name);
    fs.writeFileSync(paths[name], text);
  }
  return { work, scriptPath, paths };
}

module.exports = {
  startApp, freshHome, appEnv, spawnApp, endApp, stopAppGently, launchBrowser, openTab, invoke, Skip, results, setDiagnose, check, shot, setTheme,
  runJourneys, scriptedModelFolder, value, until, waitForModel, settle, shotBoth, standInModelEnv,
};
