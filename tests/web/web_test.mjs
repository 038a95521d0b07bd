// The browser tests of kesp.html, each a mode of this script:
//
//   golden  kesp and kesp-db in the page give what the native programs give,
//           byte for byte (status, standard output, the error stream, the
//           files after the run), on a corpus made by make_web_corpus: lint
//           JSON, fmt, filing into a full and an empty database, REPORT, the
//           map and suggest; served from 127.0.0.1, then a part of it again
//           from file://.
//   state   the same runs many times in one module instance, with runs that
//           fail, end early and are interrupted in between, give what a fresh
//           page gives: a run leaves nothing behind.
//   user    the page as a user uses it: the sample, a plan typed with a
//           misspelt node, its diagnostic at the token, the quick fix, filing,
//           the downloaded ROUTES.BIN against native kesp's, a click on a
//           route of the map moving the editor to its block; then the page's
//           content security policy (its own scripts by hash, nothing
//           injected runs, no form, no <base>) and the summary of a
//           database that lint cannot use.
//   editor  each editor feature as a user does it: a node completed as it is
//           typed and with Ctrl-Space, Enter keeping the plan's indentation,
//           a hover, Format against native kesp-db fmt.
//   playground  what the page keeps and shows: a reload and a closed tab
//           keep the plan and the database, New plan and Forget the
//           database clear them; a link opened in a fresh browser profile
//           shows its plan on the sample database; a filing's route changes
//           (kesp-db diff's text), its undo, and the downloads before and
//           after against native kesp; a file opened over unsaved changes
//           asks first; the map during an error keeps its last drawing,
//           dimmed, with readable labels; a second ROUTES.BIN compared;
//           --explain at a finding; dark and narrow layouts; axe-core's
//           report (no serious or critical violation).
//
// usage: node web_test.mjs MODE KESP.HTML KESP KESP-DB MAKE-WEB-CORPUS
// A missing kesp.html is a skip (status 77) unless KESP_WEB_REQUIRED is set.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, readFileSync, readdirSync, writeFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch, serve, openPage, temporaryFolder, removeFolder, runNative, runInPage, difference, describe } from "./browser.mjs";

const [mode, html, kesp, kespDb, makeCorpus] = process.argv.slice(2).map((word, k) => (k === 0 ? word : resolve(word)));
if (!makeCorpus) {
  console.error("usage: node web_test.mjs golden|state|user|editor|playground KESP.HTML KESP KESP-DB MAKE-WEB-CORPUS");
  process.exit(2);
}
if (!existsSync(html)) {
  console.error(`${html} is missing: build it with cmake --preset web && cmake --build --preset web`);
  process.exit(process.env.KESP_WEB_REQUIRED ? 1 : 77);
}
const programs = { kesp, "kesp-db": kespDb };
const folder = temporaryFolder(mode);
let failures = 0;

function fail(text) {
  console.log(`FAIL: ${text}`);
  failures += 1;
}

function check(condition, text) {
  if (!condition) fail(text);
  return condition;
}

function corpus(count, seed) {
  const at = join(folder, "corpus");
  spawnSync("mkdir", ["-p", at]);
  const made = spawnSync(makeCorpus, [at, String(count), String(seed)], { stdio: "inherit" });
  if (made.status !== 0) throw new Error("make_web_corpus failed");
  const file = (name) => readFileSync(join(at, name));
  const plans = readdirSync(at).filter((name) => name.startsWith("plan-")).sort((a, b) => parseInt(a.slice(5)) - parseInt(b.slice(5)));
  return { nodes: file("NODES.BIN"), routes: file("ROUTES.BIN"), empty: file("EMPTY-ROUTES.BIN"), plans: plans.map(file) };
}

// The corpus's cases: for each plan, lint, fmt, filing (into the full sample,
// every other plan also into an empty one) and the map; REPORT of every pair
// of the airports filed, on the database each filing left; suggest; the map of the stored routes.
function goldenCases(made) {
  const cases = [];
  const full = { "NODES.BIN": made.nodes, "ROUTES.BIN": made.routes };
  const empty = { "NODES.BIN": made.nodes, "ROUTES.BIN": made.empty };
  made.plans.forEach((plan, k) => {
    const withPlan = { ...full, "plan.txt": plan };
    const label = `plan-${k}`;
    cases.push({ words: ["kesp-db", "lint", "--format=json", "plan.txt"], files: withPlan, label, kind: "lint" });
    cases.push({ words: ["kesp-db", "lint", "--format=json", "plan.txt"], files: withPlan, label: `${label}, in the editor`, kind: "editor lint", editorLint: true });
    cases.push({ words: ["kesp-db", "fmt", "plan.txt"], files: withPlan, label, kind: "fmt" });
    cases.push({ words: ["kesp", "plan.txt"], files: withPlan, label, kind: "file" });
    if (k % 2 === 0) cases.push({ words: ["kesp", "plan.txt"], files: { ...empty, "plan.txt": plan }, label: `${label}, empty database`, kind: "file" });
    cases.push({ words: ["kesp-db", "map", "--plan", "plan.txt", "-o", "-"], files: withPlan, label, kind: "map" });
  });
  cases.push({ words: ["kesp-db", "map", "-o", "-"], files: full, kind: "map" });
  cases.push({ words: ["kesp-db", "map", "ABQ-PHX", "LAX-SFO", "-o", "-"], files: full, kind: "map" });
  for (const pair of ["ABQ-PHX", "ABQ-ATL", "SEA-MIA", "BOS-LAX"])
    cases.push({ words: ["kesp-db", "suggest", pair], files: full, kind: "suggest" });
  cases.push({ words: ["kesp", "REPORT", "ABQ-PHX", "PHX-LAS", "LAX-SFO", "ATL-BOS", "SEA-MIA"], files: full, kind: "report" });
  return cases;
}

// REPORT of every pair, on the ROUTES.BIN that each successful filing left natively.
function reportCases(made, cases, results) {
  const pairs = [];
  const airports = ["ABQ", "ATL", "BOS", "ORD", "CLE", "DFW", "DEN", "DTW", "IAH", "MCI", "LAS", "LAX", "MIA",
    "MSP", "MSY", "JFK", "PHL", "PHX", "PIT", "STL", "SLC", "SAN", "SFO", "SEA", "TPA", "IAD"];
  for (let a = 0; a < airports.length; ++a) for (let b = a + 1; b < airports.length; b += 5) pairs.push(`${airports[a]}-${airports[b]}`);
  const more = [];
  cases.forEach((testCase, k) => {
    if (testCase.kind === "file" && results[k].status === 0 && more.length < 16)
      more.push({ words: ["kesp", "REPORT", ...pairs], files: { "NODES.BIN": made.nodes, "ROUTES.BIN": results[k].files["ROUTES.BIN"] }, label: `after ${testCase.label}`, kind: "report" });
  });
  return more;
}

function compare(cases, expected, actual, where) {
  const counts = {};
  cases.forEach((testCase, k) => {
    counts[testCase.kind] = (counts[testCase.kind] || 0) + 1;
    const native = testCase.editorLint ? { ...expected[k], files: {} } : expected[k];
    const differs = difference(native, actual[k]);
    if (differs) fail(`${where}: ${describe(testCase)}:\n${differs}`);
  });
  return counts;
}

// Plans that kesp files: routes that kesp-db suggest proposes, one to three
// a plan, in lower case now and then, with CR LF, a comment of bytes above
// 127, a Ctrl-Z at the end.
function filedPlans(made, count) {
  const airports = ["ABQ", "ATL", "BOS", "ORD", "DFW", "DEN", "LAS", "LAX", "MIA", "JFK", "PHX", "SFO", "SEA", "SLC", "STL"];
  const routes = [];
  for (let k = 0; routes.length < 24 && k < 200; ++k) {
    const pair = `${airports[(k * 7) % airports.length]}-${airports[(k * 11 + 3) % airports.length]}`;
    if (pair.slice(0, 3) === pair.slice(4)) continue;
    const ran = runNative(programs, folder, { words: ["kesp-db", "suggest", pair], files: { "NODES.BIN": made.nodes, "ROUTES.BIN": made.routes } });
    if (ran.status === 0) routes.push(ran.stdout.toString("latin1"));
  }
  const plans = [];
  for (let k = 0; k < count; ++k) {
    let text = "";
    for (let r = 0; r <= k % 3; ++r) text += routes[(k * 5 + r * 7) % routes.length] + "\n";
    if (k % 4 === 1) text = text.toLowerCase();
    if (k % 3 === 2) text = "; caf\xe9 \xff\x80 \xc3\xa9t\xe9\n" + text;
    if (k % 5 === 3) text = text.replace(/\n/g, "\r\n");
    if (k % 7 === 4) text += "\x1a";
    plans.push(Buffer.from(text, "latin1"));
  }
  return plans;
}

async function golden(browser) {
  const made = corpus(40, 2801);
  made.plans = made.plans.concat(filedPlans(made, 20));
  let cases = goldenCases(made);
  let expected = cases.map((testCase) => runNative(programs, folder, testCase));
  const reports = reportCases(made, cases, expected);
  cases = cases.concat(reports);
  expected = expected.concat(reports.map((testCase) => runNative(programs, folder, testCase)));
  const server = await serve(html);
  try {
    const { page, errors } = await openPage(browser, server.url);
    const counts = compare(cases, expected, await runInPage(page, cases), "served");
    check(errors.length === 0, `page errors: ${errors.join("; ")}`);
    const statuses = {};
    expected.forEach((result, k) => {
      const key = `${cases[k].kind} ${result.status}`;
      statuses[key] = (statuses[key] || 0) + 1;
    });
    console.log(`golden: ${cases.length} cases on ${made.plans.length} plans, served from 127.0.0.1:`, JSON.stringify(counts));
    console.log("golden: statuses (kind status: count)", JSON.stringify(statuses));
  } finally {
    await server.close();
  }
  // The single file as a user opens it: from the disk, with no server.
  const part = cases.filter((testCase, k) => k % 5 === 0);
  const { page } = await openPage(browser, pathToFileURL(html).href);
  compare(part, cases.map((c, k) => expected[k]).filter((r, k) => k % 5 === 0), await runInPage(page, part), "file://");
  console.log(`golden: ${part.length} of the cases again from ${pathToFileURL(html).href}`);
}

async function state(browser) {
  const made = corpus(6, 2802);
  const full = { "NODES.BIN": made.nodes, "ROUTES.BIN": made.routes };
  const good = Buffer.from(readFileSync(new URL("../../examples/plan.txt", import.meta.url)));
  // Runs that end every way: filed, refused by an error, a plan error in the
  // map (which swaps the output), a usage error, a data file missing, and
  // kesp-db commands before kesp (whose sinks differ).
  const cases = [
    { words: ["kesp", "plan.txt"], files: { ...full, "plan.txt": good }, label: "files" },
    { words: ["kesp-db", "lint", "--format=json", "plan.txt"], files: { ...full, "plan.txt": made.plans[0] }, label: "lint" },
    { words: ["kesp", "plan.txt"], files: { ...full, "plan.txt": made.plans[1] }, label: "random plan" },
    { words: ["kesp-db", "map", "--plan", "plan.txt", "-o", "-"], files: { ...full, "plan.txt": made.plans[2] }, label: "map" },
    { words: ["kesp", "plan.txt"], files: { "NODES.BIN": made.nodes, "plan.txt": good }, label: "no ROUTES.BIN" },
    { words: ["kesp-db", "fmt", "plan.txt"], files: { ...full, "plan.txt": made.plans[3] }, label: "fmt" },
    { words: ["kesp-db", "lint", "--frobnicate", "plan.txt"], files: full, label: "usage error" },
    { words: ["kesp", "REPORT", "PHX-ABQ", "LAX-SFO"], files: full, label: "report" },
    { words: ["kesp-db", "suggest", "ABQ-ATL", "--max-gap", "40"], files: full, label: "suggest" },
  ];
  // Fresh: each case in a page of its own.
  const fresh = [];
  for (const testCase of cases) {
    const { page } = await openPage(browser, pathToFileURL(html).href);
    fresh.push((await runInPage(page, [testCase]))[0]);
    await page.close();
  }
  // One module instance: the cases over and over, in changing order, with
  // interrupted filings (at each of the first file operations) in between.
  const sequence = [];
  const interrupted = { words: ["kesp", "plan.txt"], files: { ...full, "plan.txt": good }, label: "interrupted" };
  for (let round = 0; round < 4; ++round)
    cases.forEach((testCase, k) => {
      const at = (k * 7 + round * 3) % cases.length;
      sequence.push({ ...cases[at], index: at });
      sequence.push({ ...interrupted, interruptAt: 1 + ((round * cases.length + k) % 12), index: -1 });
    });
  const { page } = await openPage(browser, pathToFileURL(html).href);
  const results = await runInPage(page, sequence);
  let interrupts = 0;
  sequence.forEach((testCase, k) => {
    if (testCase.index < 0) {
      interrupts += results[k].status === 130 ? 1 : 0;
      return;
    }
    const differs = difference(fresh[testCase.index], results[k]);
    if (differs) fail(`run ${k} of one module instance, ${describe(testCase)}, differs from a fresh page's:\n${differs}`);
  });
  check(interrupts > 0, "no run was interrupted");
  console.log(`state: ${sequence.length} runs in one module instance (${interrupts} interrupted), against ${cases.length} fresh pages`);
}

async function user(browser) {
  const server = await serve(html);
  try {
    const { page, requests, errors } = await openPage(browser, server.url);
    const downloads = join(folder, "downloads");
    spawnSync("mkdir", ["-p", downloads]);
    const session = await page.createCDPSession();
    await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    await page.click("#sample");
    await page.waitForFunction(() => window.kesp.database().nodes !== null);
    // Typed as a user types it, with a misspelt node.
    const typed = "ROUTE ABQ-PHX\n  DIRECT\n    PRFF 246\n  AIRWAY V185\n    SDYT 238\n    DCI 238\n\nROUTE LAX-SFO\n  DIRECT\n    ZDV 320\n  AIRWAY J42\n    LZZ 308\n";
    await page.click(".cm-content");
    await page.keyboard.down("Control");
    await page.keyboard.press("a");
    await page.keyboard.up("Control");
    await page.keyboard.press("Backspace");
    // Flush left: Enter indents each line as fmt lays it out.
    for (const line of typed.split("\n").slice(0, -1)) {
      await page.keyboard.type(line.trimStart());
      // Enter would take the completion offered, if any.
      await page.keyboard.press("Escape");
      await page.keyboard.press("Enter");
    }
    // The last Enter indented a line for the next node: none comes.
    await page.keyboard.down("Shift");
    await page.keyboard.press("Home");
    await page.keyboard.up("Shift");
    await page.keyboard.press("Backspace");
    // The findings of the text as typed, not of a line before its last keys:
    // a busy machine may show those first, and their fix is for an older text.
    await page.waitForFunction(() => window.kesp.linted() && document.querySelector(".cm-lintRange-error") !== null, { timeout: 10000 });
    const marked = await page.$$eval(".cm-lintRange-error", (spans) => spans.map((span) => span.textContent));
    check(JSON.stringify(marked) === JSON.stringify(["PRFF"]), `the error is marked on ${JSON.stringify(marked)}, not on PRFF`);
    const text = await page.evaluate(() => window.kesp.view.state.doc.toString());
    check(text === typed, `the editor holds ${JSON.stringify(text)}, not what was typed`);
    // The quick fix, from the diagnostic's tooltip.
    const box = await (await page.$(".cm-lintRange-error")).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForSelector(".cm-tooltip-lint .cm-diagnosticAction", { timeout: 5000 });
    const actions = await page.$$eval(".cm-tooltip-lint .cm-diagnosticAction", (buttons) => buttons.map((b) => b.textContent));
    check(actions[0] === "replace with PRF (changes the route)", `the first fix is ${JSON.stringify(actions[0])}`);
    await page.click(".cm-tooltip-lint .cm-diagnosticAction");
    await page.waitForFunction(() => document.getElementById("lint-summary").dataset.errors === "0", { timeout: 5000 });
    const fixed = await page.evaluate(() => window.kesp.view.state.doc.toString());
    check(fixed === typed.replace("PRFF", "PRF"), `after the fix the editor holds ${JSON.stringify(fixed)}`);
    // Filing, and the download against native kesp on the same plan and database.
    await page.click("#file-routes");
    await page.waitForSelector("#download:not([hidden])", { timeout: 5000 });
    await page.click("#download");
    const downloaded = join(downloads, "ROUTES.BIN");
    for (let wait = 0; wait < 50 && !existsSync(downloaded); ++wait) await new Promise((r) => setTimeout(r, 100));
    const database = corpus(0, 1);
    const native = runNative(programs, folder, { words: ["kesp", "plan.txt"], files: { "NODES.BIN": database.nodes, "ROUTES.BIN": database.routes, "plan.txt": Buffer.from(fixed, "latin1") } });
    if (check(existsSync(downloaded), "no ROUTES.BIN was downloaded"))
      check(Buffer.compare(readFileSync(downloaded), native.files["ROUTES.BIN"]) === 0, "the downloaded ROUTES.BIN is not native kesp's");
    const shown = await page.$eval("#messages", (pre) => pre.textContent);
    check(shown === native.stderr.toString("latin1") + native.stdout.toString("latin1") || shown === native.stdout.toString("latin1") + native.stderr.toString("latin1"),
      `the page shows ${JSON.stringify(shown)}, kesp prints ${JSON.stringify(native.stderr.toString("latin1"))}`);
    // A click on a route of the map: the editor goes to its block.
    await page.evaluate(() => window.kesp.view.dispatch({ selection: { anchor: window.kesp.view.state.doc.length } }));
    await page.waitForSelector('#map g.route[data-pair="ABQ-PHX"] line', { timeout: 5000 });
    const stretch = await (await page.$('#map g.route[data-pair="ABQ-PHX"] line')).boundingBox();
    await page.mouse.click(stretch.x + stretch.width / 2, stretch.y + stretch.height / 2);
    await page.waitForFunction(() => window.kesp.view.state.doc.lineAt(window.kesp.view.state.selection.main.head).number === 1, { timeout: 3000 })
      .catch(() => fail("a click on ABQ-PHX did not move the editor to line 1"));
    // Nothing came from anywhere but the page itself.
    const outside = requests.filter((url) => url !== server.url && !url.startsWith("blob:") && !url.startsWith("data:"));
    check(outside.length === 0, `the page asked for ${outside.join(", ")}`);
    check(errors.length === 0, `page errors: ${errors.join("; ")}`);
    console.log("user: typed, marked, fixed, filed, downloaded and jumped as a user would");
  } finally {
    await server.close();
  }
  policyAsCarried();
  await policyInPage(browser);
  await damagedDatabase(browser);
}

// The policy in kesp.html's head: script-src allows exactly the hashes of
// its inline scripts (a data block is not run, so has none), nothing
// unsafe; no form goes anywhere, no <base> moves its links; no markup
// carries an inline handler.
function policyAsCarried() {
  const text = readFileSync(html, "utf8");
  const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(text);
  if (!check(meta, "kesp.html carries no content security policy")) return;
  const directives = {};
  for (const part of meta[1].split(";")) {
    const [name, ...values] = part.trim().split(/\s+/);
    if (name) directives[name] = values;
  }
  const scripts = [...text.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)];
  const run = scripts.filter(([, attributes]) => !/\btype=/.test(attributes) || /\btype="(text\/javascript|module)"/.test(attributes));
  const hashes = run.map(([, , body]) => `'sha256-${createHash("sha256").update(body, "utf8").digest("base64")}'`).sort();
  const scriptSrc = directives["script-src"] || [];
  const allowed = scriptSrc.filter((value) => value.startsWith("'sha")).sort();
  check(hashes.length > 0 && JSON.stringify(allowed) === JSON.stringify(hashes),
    `script-src allows ${JSON.stringify(allowed)}, the page's inline scripts hash to ${JSON.stringify(hashes)}`);
  const unsafe = scriptSrc.filter((value) => ["'unsafe-inline'", "'unsafe-hashes'", "'unsafe-eval'", "*", "data:", "blob:"].includes(value));
  check(unsafe.length === 0, `script-src allows ${unsafe.join(" ")}`);
  for (const name of ["form-action", "base-uri", "connect-src", "default-src"])
    check(JSON.stringify(directives[name]) === JSON.stringify(["'none'"]), `${name} is ${JSON.stringify(directives[name])}, not 'none'`);
  const markup = text.replace(/<script[^>]*>[\s\S]*?<\/script>/g, "");
  const handlers = markup.match(/<[^>]*\son[a-z]+\s*=[^>]*>/gi) || [];
  check(handlers.length === 0, `inline handlers in the page: ${handlers.join(" ")}`);
}

// What an injection would try, in the page opened from the disk: an inline
// handler, a script element, a javascript: link, a <base> and a form that
// sends the plan away. None runs, moves or leaves; each is reported.
async function policyInPage(browser) {
  const { page } = await openPage(browser, pathToFileURL(html).href);
  const seen = await page.evaluate(async () => {
    window.injected = [];
    window.violated = [];
    document.addEventListener("securitypolicyviolation", (event) => window.violated.push(event.effectiveDirective));
    const box = document.createElement("div");
    document.body.append(box);
    box.innerHTML = '<img src="data:," onerror="window.injected.push(\'handler\')"><base href="https://example.invalid/">' +
      '<form action="https://example.invalid/" method="get"><input name="plan" value="ROUTE ABQ-PHX"></form><a href="javascript:window.injected.push(\'link\')">x</a>';
    const script = document.createElement("script");
    script.textContent = "window.injected.push('script')";
    document.body.append(script);
    box.querySelector("a").click();
    await new Promise((done) => setTimeout(done, 300));
    return { base: document.baseURI === location.href, injected: window.injected.slice() };
  });
  check(seen.base, "an injected <base> moved the page's links");
  check(seen.injected.length === 0, `injected code ran: ${seen.injected.join(", ")}`);
  await page.evaluate(() => document.querySelector("form[action]").submit());
  await new Promise((done) => setTimeout(done, 500));
  const after = await page.evaluate(() => ({ here: Boolean(window.kesp), violated: window.violated || [] })).catch(() => ({ here: false, violated: [] }));
  check(after.here, "an injected form sent the page away");
  for (const directive of ["script-src-attr", "script-src-elem", "base-uri", "form-action"])
    check(after.violated.includes(directive), `no ${directive} violation was reported (${after.violated.join(", ")})`);
  await page.close();
}

// A ROUTES.BIN cut short of its index: lint exits 2, and the page's summary
// says the database cannot be used, with lint's message, never that kesp
// would file the plan.
async function damagedDatabase(browser) {
  const made = corpus(0, 1);
  const short = made.routes.subarray(0, 1000);
  const { page } = await openPage(browser, pathToFileURL(html).href);
  const plan = Buffer.from(await page.evaluate(() => Array.from(window.kesp.planBytes())));
  const native = runNative(programs, folder, { words: ["kesp-db", "lint", "plan.txt"], files: { "NODES.BIN": made.nodes, "ROUTES.BIN": short, "plan.txt": plan } });
  const message = native.stderr.toString("latin1").trim();
  check(native.status === 2 && /shorter than its \d+-byte index/.test(message), `native lint on a short ROUTES.BIN: status ${native.status}, ${JSON.stringify(message)}`);
  await page.evaluate((nodes, routes) => window.kesp.setDatabase(new Uint8Array(nodes), new Uint8Array(routes), "damaged"), Array.from(made.nodes), Array.from(short));
  await page.waitForFunction(() => document.getElementById("lint-summary").textContent.includes("index"), { timeout: 5000 })
    .catch(() => fail("the summary never named the damaged ROUTES.BIN"));
  const summary = await page.$eval("#lint-summary", (span) => span.textContent);
  check(summary === `the database cannot be used (${message})`, `the summary with a short ROUTES.BIN is ${JSON.stringify(summary)}`);
  await page.close();
}

// Selects the whole text and deletes it, as a user does.
async function clearEditor(page) {
  await page.click(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
}

const editorText = (page) => page.evaluate(() => window.kesp.view.state.doc.toString());

async function withSample(browser) {
  const opened = await openPage(browser, pathToFileURL(html).href);
  await opened.page.click("#sample");
  await opened.page.waitForFunction(() => window.kesp.database().nodes !== null);
  return opened;
}

async function editor(browser) {
  const { page, errors } = await withSample(browser);
  await clearEditor(page);
  // Typed flush left, line by line: Enter gives each line the indentation fmt gives it.
  await page.keyboard.type("ROUTE ABQ-PHX");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Enter");
  await page.keyboard.type("DIRECT");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Enter");
  check(await editorText(page) === "ROUTE ABQ-PHX\n  DIRECT\n    ", `after two lines and Enter the editor holds ${JSON.stringify(await editorText(page))}`);
  // A node completed as it is typed: PR offers PRF, and Enter takes it.
  await page.keyboard.type("PR");
  const offered = await page.waitForSelector(".cm-tooltip-autocomplete li", { timeout: 5000 }).then(() => true, () => false);
  if (check(offered, "typing PR offered no completion")) {
    const labels = await page.$$eval(".cm-tooltip-autocomplete .cm-completionLabel", (spans) => spans.map((span) => span.textContent));
    check(labels.includes("PRF"), `typing PR offered ${JSON.stringify(labels.slice(0, 10))}, not PRF`);
    // PRF picked from the list with the mouse (a key in the list's first
    // moments goes to the text, so that a fast typist's Enter is a line end).
    const option = await page.evaluateHandle(() => [...document.querySelectorAll(".cm-tooltip-autocomplete li")]
      .find((item) => item.querySelector(".cm-completionLabel").textContent === "PRF"));
    await option.click();
    check((await editorText(page)).endsWith("\n    PRF"), `after the completion the editor holds ${JSON.stringify(await editorText(page))}`);
  }
  await page.keyboard.type(" 246");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Enter");
  await page.keyboard.type("AIRWAY V185");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Enter");
  // Ctrl-Space on an empty node line: the nodes are offered.
  await page.keyboard.down("Control");
  await page.keyboard.press("Space");
  await page.keyboard.up("Control");
  const listed = await page.waitForSelector(".cm-tooltip-autocomplete li", { timeout: 5000 }).then(() => true, () => false);
  check(listed, "Ctrl-Space offered no completion");
  await page.keyboard.press("Escape");
  await page.keyboard.type("SDYT 238");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Enter");
  await page.keyboard.type("ROUTE LAX-SFO");
  await page.keyboard.press("Escape");
  const expected = "ROUTE ABQ-PHX\n  DIRECT\n    PRF 246\n  AIRWAY V185\n    SDYT 238\n\nROUTE LAX-SFO";
  const typed = await editorText(page);
  check(typed === expected, `typed flush left, the editor holds ${JSON.stringify(typed)}, not ${JSON.stringify(expected)}`);
  // A hover over a node names it.
  await page.waitForFunction(() => window.kesp.linted(), { timeout: 5000 }).catch(() => fail("the typed plan was never linted"));
  const word = await page.evaluateHandle(() => [...document.querySelectorAll(".cm-line")].find((line) => line.textContent.includes("SDYT")));
  const box = await word.boundingBox();
  await page.mouse.move(box.x + 40, box.y + box.height / 2);
  const hovered = await page.waitForSelector(".kesp-hover", { timeout: 5000 }).then(() => true, () => false);
  if (check(hovered, "a hover over SDYT showed nothing")) {
    const shown = await page.$eval(".kesp-hover", (element) => element.textContent);
    check(shown.includes("SDYT"), `the hover over SDYT shows ${JSON.stringify(shown)}`);
  }
  // Format gives what native kesp-db fmt gives.
  const messy = "route abq-phx\ndirect\n prf 246\n airway v185\n      sdyt 238\n";
  await page.evaluate((text) => window.kesp.view.dispatch({ changes: { from: 0, to: window.kesp.view.state.doc.length, insert: text } }), messy);
  await page.click("#format");
  const made = corpus(0, 1);
  const native = runNative(programs, folder, { words: ["kesp-db", "fmt", "plan.txt"], files: { "NODES.BIN": made.nodes, "ROUTES.BIN": made.routes, "plan.txt": Buffer.from(messy, "latin1") } });
  const formatted = native.files["plan.txt"].toString("latin1");
  await page.waitForFunction((text) => window.kesp.view.state.doc.toString() === text, { timeout: 5000 }, formatted)
    .catch(() => fail(`Format left ${JSON.stringify(formatted)} out`));
  check(errors.length === 0, `page errors: ${errors.join("; ")}`);
  console.log("editor: completed, indented, hovered and formatted as a user would");
}

const textOf = (page, selector) => page.$eval(selector, (element) => element.textContent);

// A download of the page's link #download, as the bytes saved.
async function download(page, downloads, name) {
  const saved = join(downloads, name);
  rmSync(saved, { force: true });
  await page.click("#download");
  for (let wait = 0; wait < 100 && !existsSync(saved); ++wait) await new Promise((r) => setTimeout(r, 100));
  return existsSync(saved) ? readFileSync(saved) : null;
}

// Waits for what the page keeps to be the text in the editor.
const waitKept = (page) => page.waitForFunction(() => window.kesp.kept(), { timeout: 10000 });

async function keeping(browser) {
  const url = pathToFileURL(html).href;
  const { page } = await withSample(browser);
  await page.click(".cm-content");
  await page.keyboard.press("End");
  await page.keyboard.type(" ; kept");
  await waitKept(page);
  const text = await editorText(page);
  await page.reload();
  await page.waitForSelector("body[data-ready]", { timeout: 20000 });
  check(await editorText(page) === text, "a reload lost the plan");
  check(await page.evaluate(() => window.kesp.database().nodes !== null), "a reload lost the database");
  const link = page.url();
  check(link.includes("#plan="), `the address ${link} does not hold the plan`);
  await page.close();
  // A closed tab, then the page opened anew without the link.
  const again = (await openPage(browser, url)).page;
  check(await editorText(again) === text, "a closed tab lost the plan");
  check(await textOf(again, "#database") === "the sample database (kesp-db sample)", `a closed tab kept the database as ${JSON.stringify(await textOf(again, "#database"))}`);
  // New plan asks (the changes were never saved), and clears; Forget the database clears it.
  const asked = [];
  again.on("dialog", (dialog) => {
    asked.push(dialog.message());
    dialog.accept();
  });
  await again.click("#new-plan");
  check(asked.length === 1, `New plan over unsaved changes asked ${asked.length} times`);
  check(await editorText(again) === "", "New plan left text in the editor");
  await again.click("#forget");
  await waitKept(again);
  await again.reload();
  await again.waitForSelector("body[data-ready]", { timeout: 20000 });
  check(await textOf(again, "#database") === "no database", "Forget the database kept it");
  await again.close();
  // The link in a fresh browser profile: the same plan, on the sample database, said so.
  const fresh = await launch();
  try {
    const opened = (await openPage(fresh, link)).page;
    check(await editorText(opened) === text, "the link opened in a fresh profile shows another plan");
    check(await textOf(opened, "#database") === "the sample database (kesp-db sample)", "the link's plan is not checked against the sample");
    check((await textOf(opened, "#messages")).includes("sample database"), "the page does not say the link's plan is checked against the sample");
  } finally {
    await fresh.close();
  }
}

async function filing(browser, downloads) {
  const { page, errors } = await withSample(browser);
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const made = corpus(0, 1);
  const plan = readFileSync(new URL("../../examples/plan.txt", import.meta.url));
  await page.evaluate((bytes) => window.kesp.setPlan(new Uint8Array(bytes), "plan.txt"), Array.from(plan));
  const header = () => page.$eval("header", (element) => {
    const box = element.getBoundingClientRect();
    const button = document.getElementById("file-routes").getBoundingClientRect();
    return `${box.height} ${button.x} ${button.y}`;
  });
  const headerBefore = await header();
  await page.click("#file-routes");
  await page.waitForSelector("#changes:not([hidden])", { timeout: 10000 });
  check(await header() === headerBefore, `the header moved when the download came: ${headerBefore} -> ${await header()}`);
  const filed = runNative(programs, folder, { words: ["kesp", "plan.txt"], files: { "NODES.BIN": made.nodes, "ROUTES.BIN": made.routes, "plan.txt": plan } });
  const diffed = runNative(programs, folder, { words: ["kesp-db", "diff", "--nodes", "NODES.BIN", "ROUTES.BIN.before", "ROUTES.BIN"],
    files: { "NODES.BIN": made.nodes, "ROUTES.BIN.before": made.routes, "ROUTES.BIN": filed.files["ROUTES.BIN"] } });
  const changes = await textOf(page, "#changes");
  check(changes === diffed.stdout.toString("latin1"), `the filing's changes are shown as ${JSON.stringify(changes.slice(0, 300))}, kesp-db diff prints ${JSON.stringify(diffed.stdout.toString("latin1").slice(0, 300))}`);
  check(/^ABQ-PHX: changed$/m.test(changes), "the changes do not name ABQ-PHX");
  const after = await download(page, downloads, "ROUTES.BIN");
  check(after && Buffer.compare(after, filed.files["ROUTES.BIN"]) === 0, "the filed ROUTES.BIN downloaded is not native kesp's");
  await page.click("#undo-filing");
  await page.waitForFunction(() => document.getElementById("undo-filing").hidden, { timeout: 5000 });
  const before = await download(page, downloads, "ROUTES.BIN");
  check(before && Buffer.compare(before, made.routes) === 0, "after Undo filing the ROUTES.BIN downloaded is not the one from before");
  check(await page.evaluate((size) => window.kesp.database().routes.length === size, made.routes.length), "after Undo filing the page's database is not the one from before");
  // Compare: the filed ROUTES.BIN against the page's (the sample again): its changes, on the map too.
  await page.evaluate((bytes) => window.kesp.compareWith(new Uint8Array(bytes), "ROUTES.BIN"), Array.from(filed.files["ROUTES.BIN"]));
  await page.waitForSelector("body[data-compared]", { timeout: 10000 });
  const compared = runNative(programs, folder, { words: ["kesp-db", "diff", "--nodes", "NODES.BIN", "ROUTES.BIN", "OTHER-ROUTES.BIN"],
    files: { "NODES.BIN": made.nodes, "ROUTES.BIN": made.routes, "OTHER-ROUTES.BIN": filed.files["ROUTES.BIN"] } });
  check(await textOf(page, "#messages") === compared.stdout.toString("latin1"), "the comparison's text is not kesp-db diff's");
  const coloured = await page.$$eval("#map g.route.changed", (groups) => [...new Set(groups.map((group) => group.dataset.pair))].sort());
  check(coloured.length === 3, `the comparison's map colours ${JSON.stringify(coloured)} as changed`);
  // --explain at a finding: the misspelt node's tooltip says what its code means.
  await page.evaluate(() => {
    const text = window.kesp.view.state.doc.toString();
    const at = text.indexOf("SDYT 238");
    window.kesp.view.dispatch({ changes: { from: at, to: at + 4, insert: "SDTY" } });
  });
  await page.waitForFunction(() => window.kesp.linted() && document.querySelector(".cm-lintRange-error") !== null, { timeout: 10000 });
  const box = await (await page.$(".cm-lintRange-error")).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const explained = runNative(programs, folder, { words: ["kesp-db", "lint", "--explain", "unknown-node"], files: {} }).stdout.toString("latin1").trim();
  await page.waitForFunction((text) => [...document.querySelectorAll(".cm-tooltip-lint .kesp-explain")].some((element) => element.textContent === text), { timeout: 5000 }, explained)
    .catch(() => fail(`the finding's tooltip does not explain unknown-node as ${JSON.stringify(explained)}`));
  check(errors.length === 0, `page errors: ${errors.join("; ")}`);
  await page.close();
}

// A plan opened over changes not saved: asked first; No keeps the text.
async function openOverUnsaved(browser) {
  const { page } = await withSample(browser);
  await page.click(".cm-content");
  await page.keyboard.type("; not saved\n");
  const text = await editorText(page);
  const other = join(folder, "other-plan.txt");
  writeFileSync(other, "ROUTE LAX-SFO\n");
  const answers = [false, true];
  const asked = [];
  page.on("dialog", (dialog) => {
    asked.push(dialog.message());
    if (answers.shift()) dialog.accept();
    else dialog.dismiss();
  });
  const input = await page.$("#file-input");
  await input.uploadFile(other);
  await page.waitForFunction(() => document.getElementById("file-input").value === "", { timeout: 5000 });
  check(asked.length === 1 && (await editorText(page)) === text, `opening a plan over unsaved changes: asked ${asked.length}, the text ${JSON.stringify((await editorText(page)).slice(0, 40))}`);
  await input.uploadFile(other);
  await page.waitForFunction(() => window.kesp.view.state.doc.toString() === "ROUTE LAX-SFO\n", { timeout: 5000 })
    .catch(() => fail("a Yes did not open the plan"));
  await page.close();
}

// The map while the text has an error: the plan's last drawing, dimmed; labels readable.
async function mapDuringError(browser) {
  const { page } = await withSample(browser);
  await page.setViewport({ width: 1280, height: 800 });
  const plan = readFileSync(new URL("../../examples/plan.txt", import.meta.url));
  await page.evaluate((bytes) => window.kesp.setPlan(new Uint8Array(bytes), "plan.txt"), Array.from(plan));
  await page.waitForFunction(() => document.querySelectorAll("#map g.route[data-pair]").length > 0 && !document.getElementById("map").classList.contains("stale"), { timeout: 10000 });
  const good = await page.$$eval("#map g.route[data-pair]", (groups) => groups.map((group) => group.dataset.pair).join(" "));
  const label = await page.$$eval("#map svg text.name:not(.faint)", (texts) => Math.min(...texts.map((text) => text.getBoundingClientRect().height)));
  check(label >= 9, `labels of the fitted map are ${label} px high`);
  const faint = await page.$$eval("#map svg text.faint", (texts) => texts.filter((text) => text.getBoundingClientRect().height > 0).length);
  check(faint === 0, `${faint} names of nodes off the routes crowd the fitted map`);
  await page.click(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
  await page.keyboard.type("\nROUTE ABQ-");
  await page.waitForFunction(() => document.getElementById("map").classList.contains("stale"), { timeout: 10000 })
    .catch(() => fail("the map is not dimmed while the text has an error"));
  const during = await page.$$eval("#map g.route[data-pair]", (groups) => groups.map((group) => group.dataset.pair).join(" "));
  check(during === good, `during the error the map shows ${during}, not the plan's last drawing ${good}`);
  await page.close();
}

async function layouts(browser) {
  const url = pathToFileURL(html).href;
  // Dark from the system's preference, with the toggle.
  const { page } = await openPage(browser, url);
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
  await page.reload();
  await page.waitForSelector("body[data-ready]", { timeout: 20000 });
  const colours = () => page.evaluate(() => ({
    theme: document.documentElement.dataset.theme,
    editor: getComputedStyle(document.querySelector(".cm-editor")).backgroundColor,
    body: getComputedStyle(document.body).backgroundColor,
  }));
  const dark = await colours();
  check(dark.theme === "dark" && dark.editor === "rgb(28, 32, 38)", `with a dark preference: ${JSON.stringify(dark)}`);
  await axeCheck(page, "dark");
  await page.click("#theme");
  const light = await colours();
  check(light.theme === "light" && light.editor === "rgb(255, 255, 255)", `after the toggle: ${JSON.stringify(light)}`);
  await page.click("#help-button");
  check(await page.$eval("#help", (element) => !element.hidden && element.textContent.includes("Ctrl-Enter")), "Help shows no keys");
  await axeCheck(page, "light, help open");
  const version = runNative(programs, folder, { words: ["kesp-db", "--version"], files: {} }).stdout.toString("latin1").trim();
  check(await textOf(page, "#version") === version, `the page shows its version as ${JSON.stringify(await textOf(page, "#version"))}`);
  check(await page.$eval("#readme", (link) => link.getAttribute("href").endsWith("README.md")), "no link to the README");
  // Narrow: the editor takes the width, the map comes below it.
  await page.setViewport({ width: 390, height: 844 });
  const boxes = await page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    return { editor: box("editor").width, editorBottom: box("editor").bottom, mapTop: box("map").top, page: document.documentElement.clientWidth };
  });
  check(boxes.editor >= boxes.page - 2 && boxes.mapTop >= boxes.editorBottom, `at 390 px: ${JSON.stringify(boxes)}`);
  await axeCheck(page, "narrow");
  await page.close();
}

// axe-core in the page (evaluated by the test, so the page's policy is not bent): no serious or critical violation.
async function axeCheck(page, where) {
  const source = readFileSync(axePath(), "utf8");
  await page.evaluate(source);
  const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ["violations"] })).violations
    .filter((violation) => violation.impact === "serious" || violation.impact === "critical")
    .map((violation) => `${violation.id}: ${violation.nodes.slice(0, 3).map((node) => node.target.join(" ")).join(", ")}`));
  check(violations.length === 0, `axe-core, ${where}: ${violations.join("; ")}`);
}

function axePath() {
  return createRequire(new URL("../../web/package.json", import.meta.url)).resolve("axe-core/axe.min.js");
}

async function playground(browser) {
  const downloads = join(folder, "downloads");
  spawnSync("mkdir", ["-p", downloads]);
  await keeping(browser);
  await filing(browser, downloads);
  await openOverUnsaved(browser);
  await mapDuringError(browser);
  await layouts(browser);
  console.log("playground: kept, linked, filed and undone, compared, asked, dimmed, dark, narrow and axe-clean as a user would see it");
}

const browser = await launch();
try {
  await { golden, state, user, editor, playground }[mode](browser);
} catch (error) {
  fail(error.stack || String(error));
} finally {
  await browser.close();
  removeFolder(folder);
}
console.log(failures === 0 ? `${mode}: passed` : `${mode}: ${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
