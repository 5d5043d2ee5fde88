// A 20 KB answer streamed at about 100 deltas a second into the Chat page,
// in Debian's Chromium against the real `lumra-ai --headless`, the relay
// and the stand-in model server: the page's longest main-thread tasks while
// it streams, from a Chromium trace, and the longest gap between frames.
// The model ports are fixed, so it runs in a private network. By hand:
//   LUMRA_APP_BINARY=build/app/src/main/lumra-ai \
//   LUMRA_STANDIN=build/test_support/model_server/llama-server \
//   LUMRA_BLOCKRELAY=build/relay/blockrelay \
//   test_support/shared/in_netns.sh node ui/bench/stream_tasks.cjs [kb] [deltas per second]
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { startApp, launchBrowser, openTab, standInModelEnv } = require("../tests/browser/harness.cjs");

const WORDS = "the river city market bridge harbour walk museum old town food travel guide morning evening square hill view street".split(" ");

// Paragraphs, lists and code blocks; no block repeats, so the backend's
// loop checks leave it alone.
function answer(bytes) {
  let s = 7;
  const next = (n) => ((s = (s * 1103515245 + 12345) & 0x7fffffff), s % n);
  const sentence = () => {
    const words = Array.from({ length: 8 + next(10) }, () => WORDS[next(WORDS.length)]);
    words[0] = words[0][0].toUpperCase() + words[0].slice(1);
    if (next(4) === 0) words[2] = `**${words[2]}**`;
    return `${words.join(" ")}.`;
  };
  let out = "";
  for (let block = 0; out.length < bytes; block++) {
    if (block % 7 === 3) out += Array.from({ length: 4 }, () => `- ${sentence()}`).join("\n");
    else if (block % 11 === 5) out += `\`\`\`js\nconst stop${block} = (city) => city.streets[${block}];\n\`\`\``;
    else out += Array.from({ length: 3 + next(3) }, sentence).join(" ");
    out += "\n\n";
  }
  return out.slice(0, bytes);
}

(async () => {
  if (!process.env.LUMRA_TEST_PRIVATE_NET) throw new Error("run it through test_support/shared/in_netns.sh");
  const kb = Number(process.argv[2] || 20);
  const rate = Number(process.argv[3] || 100);
  const text = answer(kb * 1024);
  const pieceBytes = 20;
  const steps = [];
  for (let at = 0; at < text.length; at += pieceBytes) steps.push({ delta: text.slice(at, at + pieceBytes) }, { delay_ms: 1000 / rate });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "lumra-stream-bench-"));
  const scriptPath = path.join(work, "script.json");
  fs.writeFileSync(scriptPath, JSON.stringify({ replies: [{ when: { stream: true, contains: "QBENCH" }, steps }], default: { text: "ok" } }));

  const app = await startApp(standInModelEnv(scriptPath));
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
    const page = await openTab(context, app, "chat");
    await page.getByText("How can I help?").waitFor({ timeout: 40000 });
    await page.evaluate(() => {
      const m = (window.__bench = { deltas: 0, first: 0, last: 0, longTasks: [], maxGap: 0 });
      window.__LUMRA_IPC__.listen("chat-event", (e) => {
        if (e.payload.event_type !== "delta") return;
        m.deltas++;
        m.last = performance.now();
        m.first ||= m.last;
      });
      new PerformanceObserver((list) => list.getEntries().forEach((t) => m.longTasks.push(t.duration))).observe({ type: "longtask" });
      let prev = performance.now();
      const frame = (now) => {
        if (m.first && !m.done) m.maxGap = Math.max(m.maxGap, now - prev);
        prev = now;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    await browser.startTracing(page, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline"] });
    await page.getByRole("textbox", { name: "Message" }).fill("Write a long guide QBENCH");
    await page.getByRole("textbox", { name: "Message" }).press("Enter");
    await page.locator(".chat-timing").waitFor({ timeout: 120000 });
    const trace = JSON.parse((await browser.stopTracing()).toString("utf8"));
    const m = await page.evaluate(() => ({ ...window.__bench, shown: document.querySelector(".chat-message--assistant .chat-message__bubble").textContent.length }));

    // Tasks of the renderer's main thread while the answer streamed.
    const events = trace.traceEvents;
    const main = events.find((e) => e.name === "thread_name" && e.args.name === "CrRendererMain");
    const tasks = events.filter((e) => e.name === "RunTask" && e.pid === main.pid && e.tid === main.tid && e.dur).map((e) => e.dur / 1000);
    tasks.sort((a, b) => b - a);
    const seconds = (m.last - m.first) / 1000;
    console.log(`answer: ${(text.length / 1024).toFixed(1)} KB in ${m.deltas} deltas over ${seconds.toFixed(1)} s (${(m.deltas / seconds).toFixed(0)} deltas/s); ${m.shown} characters shown`);
    console.log(`main-thread tasks: ${tasks.length}; longest ${tasks.slice(0, 5).map((t) => t.toFixed(1)).join(", ")} ms; over 16 ms: ${tasks.filter((t) => t > 16).length}; over 50 ms: ${tasks.filter((t) => t > 50).length}`);
    console.log(`long tasks reported by the page: ${m.longTasks.length}${m.longTasks.length ? ` (longest ${Math.max(...m.longTasks).toFixed(0)} ms)` : ""}`);
    console.log(`longest gap between frames while streaming: ${m.maxGap.toFixed(1)} ms`);
  } finally {
    await browser.close();
    app.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
