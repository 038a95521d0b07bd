// The page's figures: kesp.html's size, how soon it is ready from file://,
// the worker's lint of the full-database plan (~10,000 lines) against native
// kesp-db lint, and how soon the findings are on screen after the last
// keystroke. Measures and fails nothing but a broken run.
//   node web_bench.mjs KESP.HTML MAKE_WORKLOAD KESP-DB WORK-FOLDER [--quick]
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch, openPage } from "../tests/web/browser.mjs";

const [html, makeWorkload, kespDb, work] = process.argv.slice(2, 6).map((path) => resolve(path));
const rounds = process.argv.includes("--quick") ? 3 : 11;
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
if (spawnSync(makeWorkload, [work], { stdio: "inherit" }).status !== 0) throw new Error("make_workload failed");
// An index with no routes, as the benchmark files into (bench/run.sh).
writeFileSync(join(work, "ROUTES.BIN"), Buffer.alloc(1352));
const plan = readFileSync(join(work, "plan.txt"));
const nodes = readFileSync(join(work, "NODES.BIN"));
const routes = readFileSync(join(work, "ROUTES.BIN"));
const lines = plan.toString("latin1").split("\n").length;

function nativeMs(args) {
  const times = [];
  for (let k = 0; k < rounds; ++k) {
    const started = process.hrtime.bigint();
    spawnSync(kespDb, args, { cwd: work, maxBuffer: 1 << 28 });
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  return median(times);
}
const nativeJson = nativeMs(["lint", "--format=json", "plan.txt"]);
const nativeText = nativeMs(["lint", "plan.txt"]);

const page = readFileSync(html);
const browser = await launch();
const ready = [];
for (let k = 0; k < rounds; ++k) {
  const { page: tab } = await openPage(browser, pathToFileURL(html).href);
  ready.push(await tab.evaluate(() => window.kesp.readyMs));
  await tab.close();
}
const { page: tab } = await openPage(browser, pathToFileURL(html).href);
const figures = await tab.evaluate(async (b64, rounds) => {
  const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const [planBytes, nodeBytes, routeBytes] = b64.map(decode);
  window.kesp.setDatabase(nodeBytes, routeBytes, "bench");
  const worker = [];
  const roundTrip = [];
  let findings = 0;
  for (let k = 0; k < rounds; ++k) {
    let count = 0;
    const started = performance.now();
    const outcome = await window.kesp.call("lint", [planBytes], { onRecords: (records) => (count += records.length) });
    roundTrip.push(performance.now() - started);
    worker.push(outcome.ms);
    findings = count;
  }
  return { worker, roundTrip, findings };
}, [plan, nodes, routes].map((bytes) => bytes.toString("base64")), rounds);
// The plan in the editor, then keystrokes at its end: the time from each to its findings on screen.
await tab.evaluate((b64) => window.kesp.setPlan(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)), "plan.txt"), plan.toString("base64"));
await tab.waitForFunction(() => window.kesp.timings.lastLint && window.kesp.timings.lastLint.findings > 0, { timeout: 60000 });
const onScreen = [];
await tab.evaluate(() => window.kesp.view.dispatch({ selection: { anchor: window.kesp.view.state.doc.length } }));
await tab.click(".cm-content");
for (let k = 0; k < rounds; ++k) {
  const before = await tab.evaluate(() => document.body.dataset.linted);
  await tab.keyboard.type(k % 2 === 0 ? ";" : "\b");
  await tab.waitForFunction((was) => document.body.dataset.linted !== was, { timeout: 60000 }, before);
  onScreen.push(await tab.evaluate(() => window.kesp.timings.lastLint.onScreenMs));
}
await browser.close();

const row = (label, value, goal) => console.log(`${label.padEnd(58)} ${value.padStart(14)}   ${goal}`);
console.log(`kesp.html in chromium, median of ${rounds}; the plan: ${lines} lines, ${figures.findings} findings`);
row("kesp.html size", `${(page.length / 1024).toFixed(0)} KB`, "");
row("kesp.html gzip -9 (everything included)", `${(gzipSync(page, { level: 9 }).length / 1024).toFixed(0)} KB`, "goal <= 450 KB");
row("ready from file:// (navigation to module ready)", `${median(ready).toFixed(0)} ms`, "goal <= 300 ms");
row("native kesp-db lint --format=json (every chain fix searched)", `${nativeJson.toFixed(1)} ms`, "");
row("native kesp-db lint (text, no fixes)", `${nativeText.toFixed(1)} ms`, "");
// The worker makes the JSON records with their fixes, but searches chains only when asked.
row("lint in the worker (JSON records with fixes, no chains)", `${median(figures.worker).toFixed(1)} ms`,
  `${(median(figures.worker) / nativeText).toFixed(1)}x native text, ${(median(figures.worker) / nativeJson).toFixed(2)}x native JSON; goal <= 2x`);
row("lint, page to worker and back", `${median(figures.roundTrip).toFixed(1)} ms`, "");
row("findings on screen after the last keystroke", `${median(onScreen).toFixed(0)} ms`, "goal <= 100 ms");
