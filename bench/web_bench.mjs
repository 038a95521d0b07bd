// The page's figures: kesp.html's size, how soon it is ready from file://,
// the worker's lint of the full-database plan (~10,000 lines) against native
// kesp-db lint and against the same work done natively, with a ROUTES.BIN
// that holds every route (as a simulator's does) and with an empty one, and
// how soon the findings are on screen after the last keystroke (with every
// route). Measures and fails nothing but a broken run.
//   node web_bench.mjs KESP.HTML MAKE_WORKLOAD KESP-DB WORK-FOLDER WEB-LINT-NATIVE KESP [--quick]
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch, openPage } from "../tests/web/browser.mjs";

const paths = process.argv.slice(2).filter((word) => !word.startsWith("--"));
if (paths.length !== 6) {
  console.error("usage: node web_bench.mjs KESP.HTML MAKE_WORKLOAD KESP-DB WORK-FOLDER WEB-LINT-NATIVE KESP [--quick]");
  process.exit(2);
}
const [html, makeWorkload, kespDb, work, webLintNative, kesp] = paths.map((path) => resolve(path));
const rounds = process.argv.includes("--quick") ? 3 : 11;
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
if (spawnSync(makeWorkload, [work], { stdio: "inherit" }).status !== 0) throw new Error("make_workload failed");
// An index with no routes, as the benchmark files into (bench/run.sh), and
// one with every route of the plan filed into it by kesp.
const emptyRoutes = Buffer.alloc(1352);
writeFileSync(join(work, "ROUTES.BIN"), emptyRoutes);
if (spawnSync(kesp, ["plan.txt"], { cwd: work, stdio: "ignore" }).status > 1) throw new Error("kesp could not file plan.txt");
const fullRoutes = readFileSync(join(work, "ROUTES.BIN"));
const plan = readFileSync(join(work, "plan.txt"));
const nodes = readFileSync(join(work, "NODES.BIN"));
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
// The native figures with each ROUTES.BIN in the folder: kesp-db lint as a
// process, and the worker's own work (web_lint_native.cpp) in one process:
// no start, no chain searched.
function nativeFigures(routes) {
  writeFileSync(join(work, "ROUTES.BIN"), routes);
  const json = nativeMs(["lint", "--format=json", "plan.txt"]);
  const text = nativeMs(["lint", "plan.txt"]);
  const sameWork = spawnSync(webLintNative, [work, String(rounds)], { encoding: "utf8" });
  if (sameWork.status !== 0) throw new Error(`web_lint_native failed: ${sameWork.stderr}`);
  return { json, text, sameWork: Number(sameWork.stdout.split(" ")[0]) };
}
const native = { full: nativeFigures(fullRoutes), empty: nativeFigures(emptyRoutes) };

const page = readFileSync(html);
const browser = await launch();
const ready = [];
for (let k = 0; k < rounds; ++k) {
  const { page: tab } = await openPage(browser, pathToFileURL(html).href);
  ready.push(await tab.evaluate(() => window.kesp.readyMs));
  await tab.close();
}
const { page: tab } = await openPage(browser, pathToFileURL(html).href);
const workerFigures = (routes) => tab.evaluate(async (b64, rounds) => {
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
// The empty ROUTES.BIN first: the page keeps the last, every route, for the keystrokes.
const inWorker = { empty: await workerFigures(emptyRoutes), full: await workerFigures(fullRoutes) };
// The plan in the editor, then keystrokes at its end: the time from each to its findings on screen.
await tab.evaluate((b64) => window.kesp.setPlan(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)), "plan.txt"), plan.toString("base64"));
await tab.waitForFunction(() => window.kesp.timings.lastLint && window.kesp.timings.lastLint.findings > 0, { timeout: 60000 });
const onScreen = [];
// At the end of the plan, on the empty line after its last line end: a ";"
// there is a comment, so that the plan stays one kesp files and maps.
await tab.click(".cm-content");
await tab.evaluate(() => window.kesp.view.dispatch({ selection: { anchor: window.kesp.view.state.doc.length } }));
for (let k = 0; k < rounds; ++k) {
  const before = await tab.evaluate(() => document.body.dataset.linted);
  await tab.keyboard.type(k % 2 === 0 ? ";" : "\b");
  await tab.waitForFunction((was) => document.body.dataset.linted !== was, { timeout: 60000 }, before);
  onScreen.push(await tab.evaluate(() => window.kesp.timings.lastLint.onScreenMs));
}
const mapMs = await tab.evaluate(async () => {
  const started = performance.now();
  const outcome = await window.kesp.call("map", [window.kesp.planBytes()]);
  if (outcome.status !== 0) throw new Error(`the map of the plan failed: ${new TextDecoder().decode(outcome.stderr)}`);
  return performance.now() - started;
});
// A keystroke while the map of the last pause is being drawn (it starts 250 ms after it).
const duringMap = [];
for (let k = 0; k < rounds; ++k) {
  await tab.keyboard.type(k % 2 === 0 ? ";" : "\b");
  await new Promise((resolve) => setTimeout(resolve, 300));
  const before = await tab.evaluate(() => document.body.dataset.linted);
  await tab.keyboard.type(k % 2 === 0 ? "\b" : ";");
  await tab.waitForFunction((was) => document.body.dataset.linted !== was, { timeout: 60000 }, before);
  duringMap.push(await tab.evaluate(() => window.kesp.timings.lastLint.onScreenMs));
}
await browser.close();

const row = (label, value, goal) => console.log(`${label.padEnd(68)} ${value.padStart(14)}   ${goal}`);
console.log(`kesp.html in chromium, median of ${rounds}; the plan: ${lines} lines, ${inWorker.full.findings} findings`);
row("kesp.html size", `${(page.length / 1024).toFixed(0)} KB`, "");
row("kesp.html gzip -9 (everything included)", `${(gzipSync(page, { level: 9 }).length / 1024).toFixed(0)} KB`, "goal <= 450 KB");
row("ready from file:// (navigation to module ready)", `${median(ready).toFixed(0)} ms`, "goal <= 300 ms");
for (const [which, label] of [["full", "ROUTES.BIN with every route"], ["empty", "empty ROUTES.BIN"]]) {
  const figures = native[which];
  console.log(`${label}:`);
  row("  native kesp-db lint (a process: text, no fixes)", `${figures.text.toFixed(1)} ms`, "");
  row("  native kesp-db lint --format=json (a process; every chain searched)", `${figures.json.toFixed(1)} ms`, "not the worker's work");
  row("  native, in one process: the worker's work (JSON lines, no chains)", `${figures.sameWork.toFixed(1)} ms`, "the goal's measure");
  // The worker: the database put in and loaded, the plan linted with its fixes
  // (chains searched only when asked), its JSON lines made and handed to the page.
  // The goal's measure is the same work natively in one process; a process
  // started through node pays its start, so its figure is beside it.
  const worker = median(inWorker[which].worker);
  row("  lint in the worker (the same work, in wasm)", `${worker.toFixed(1)} ms`,
    `${(worker / figures.sameWork).toFixed(1)}x the same work natively in one process (goal <= 2x), ${(worker / figures.text).toFixed(1)}x a kesp-db lint process`);
  row("  lint, page to worker and back (the lines parsed into records)", `${median(inWorker[which].roundTrip).toFixed(1)} ms`, "");
}
row("findings on screen after the last keystroke (10 ms pause included)", `${median(onScreen).toFixed(0)} ms`, "goal <= 100 ms");
row("the map of the plan (in the other worker)", `${mapMs.toFixed(0)} ms`, "");
row("the same, a keystroke while the map is drawn: median, largest", `${median(duringMap).toFixed(0)}, ${Math.max(...duringMap).toFixed(0)} ms`, "goal <= 100 ms");
