// Time to the first paint of /chat and the scripts the first load fetches,
// against the real `lumra-ai --headless` in Debian's Chromium. Run by hand:
//   LUMRA_APP_BINARY=build/app/src/main/lumra-ai node ui/bench/first_paint.cjs [loads]
"use strict";
const { startApp, launchBrowser } = require("../tests/browser/harness.cjs");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

(async () => {
  const loads = Number(process.argv[2] || 15);
  const app = await startApp();
  const browser = await launchBrowser();
  const paints = [];
  const shellReady = [];
  let scripts = null;
  try {
    for (let i = 0; i < loads; i++) {
      // A fresh context each time: nothing cached from the previous load.
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.goto(`${app.url}chat#token=${app.token}`);
      await page.waitForSelector(".chat-empty");
      const m = await page.evaluate(() => {
        const fcp = performance.getEntriesByName("first-contentful-paint")[0];
        const nav = performance.getEntriesByType("navigation")[0];
        const js = performance
          .getEntriesByType("resource")
          .filter((r) => /\.m?js(\?|$)/.test(r.name))
          .map((r) => ({ name: r.name.replace(/^.*\/assets\//, ""), bytes: r.decodedBodySize }));
        return { fcp: fcp ? fcp.startTime : null, shell: performance.now(), nav: nav.responseEnd, js };
      });
      paints.push(m.fcp);
      shellReady.push(m.shell);
      scripts ??= m.js;
      await context.close();
    }
  } finally {
    await browser.close();
    app.stop();
  }
  const total = scripts.reduce((s, r) => s + r.bytes, 0);
  console.log(`loads: ${loads}`);
  console.log(`first contentful paint of /chat: median ${median(paints).toFixed(0)} ms (min ${Math.min(...paints).toFixed(0)}, max ${Math.max(...paints).toFixed(0)})`);
  console.log(`first-load scripts: ${(total / 1024).toFixed(1)} KiB in ${scripts.length} files`);
  for (const s of scripts) console.log(`  ${s.name}: ${(s.bytes / 1024).toFixed(1)} KiB`);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
