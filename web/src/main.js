// The page: the plan in an editor, checked by kesp-db lint as it is typed,
// the map beside it, and kesp's filing, all run in workers inside the page.
// Nothing is fetched and nothing is sent: the module and the page are in the
// one file, and the files the user opens stay in memory here.
import { EditorView, keymap, lineNumbers, highlightSpecialChars, drawSelection, hoverTooltip, highlightActiveLine } from "@codemirror/view";
import { EditorState, EditorSelection } from "@codemirror/state";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { setDiagnostics, lintGutter, lintKeymap, forEachDiagnostic } from "@codemirror/lint";
import { autocompletion, completionKeymap } from "@codemirror/autocomplete";
import { indentService, indentOnInput } from "@codemirror/language";
import { planLanguage, planHighlighting } from "./plan_language.js";
import { bytesToText, recordReader, textToBytes } from "./kesp_core.js";
import { keep, kept, forget, planFragment, planOfFragment } from "./keeping.js";

/* global KESP_WORKER_SOURCE, KESP_EXAMPLE_PLAN */

const nmPerMapUnit = 0.13994666666666666;  // kesp's distance rule (plan/vor_range.h)
// ms after the last keystroke: enough to take a burst of keys as one edit; a
// lint still running when the next is asked for is dropped in the worker.
const lintDelay = 10;
const mapDelay = 250;

const $ = (id) => document.getElementById(id);

// ---- the worker

// The module, inlined gzipped as base64 (build.mjs).
async function wasmBytes() {
  const text = atob($("kesp-wasm").textContent.trim());
  const gzipped = new Uint8Array(text.length);
  for (let k = 0; k < text.length; ++k) gzipped[k] = text.charCodeAt(k);
  const inflated = new Blob([gzipped]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Uint8Array(await new Response(inflated).arrayBuffer());
}

// Two workers, each with its own module: one for what answers typing (lint,
// completion, hover), one for the rest, so that a map of a long plan (half a
// second) never holds up the findings of the next keystroke.
const typingOperations = new Set(["lint", "complete", "hover"]);
let nextId = 1;
const calls = new Map();

function startWorker() {
  const worker = new Worker(URL.createObjectURL(new Blob([KESP_WORKER_SOURCE], { type: "text/javascript" })));
  let resolveReady;
  const ready = new Promise((resolve) => (resolveReady = resolve));
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === "ready") {
      resolveReady(message.ms);
      return;
    }
    const call = calls.get(message.id);
    if (!call) return;
    if (message.type === "lines") {
      if (call.readLines) call.readLines(message.bytes);
      // Read (decoded into text): the buffer goes back for the worker's next lines.
      worker.postMessage({ type: "spare", buffer: message.bytes.buffer }, [message.bytes.buffer]);
      return;
    }
    calls.delete(message.id);
    if (message.error) call.reject(new Error(message.error));
    else call.resolve(message.dropped ? null : timed(message.result, message.ms));
  };
  return { worker, ready };
}

const typing = startWorker();
const other = startWorker();
const workers = [typing.worker, other.worker];
const ready = Promise.all([typing.ready, other.ready]).then(([ms]) => ms);
wasmBytes().then((wasm) => {
  other.worker.postMessage({ type: "init", wasm: wasm.slice().buffer });
  typing.worker.postMessage({ type: "init", wasm: wasm.buffer }, [wasm.buffer]);
});

// A run's result with its time; a list (completion) or nothing (no hover) is
// given as it is: spread into an object, a list would become one keyed "0", "1", ….
function timed(result, ms) {
  if (result === null || typeof result !== "object" || Array.isArray(result)) return result;
  return { ...result, ms };
}

// One operation of a worker (kesp_core.js makeOperations); null when dropped for a later lint.
function call(op, args = [], options = {}) {
  const id = nextId++;
  const worker = typingOperations.has(op) ? typing.worker : other.worker;
  return new Promise((resolve, reject) => {
    calls.set(id, { resolve, reject, readLines: options.onRecords && recordReader(options.onRecords) });
    worker.postMessage({ type: "call", id, op, args, latestOnly: options.latestOnly, records: Boolean(options.onRecords) });
  });
}

// ---- the database

let database = { nodes: null, routes: null, label: "no database" };

// The page's database, kept in this browser unless `keeping` is false.
function setDatabase(nodes, routes, label, keeping = true) {
  database = { nodes, routes, label };
  if (keeping) store(() => (nodes ? keep("database", database) : forget("database")));
  for (const worker of workers) worker.postMessage({ type: "database", nodes, routes });
  $("database").textContent = label;
  scheduleLint();
  mapShownFor = null;
  planDrawn = false;
  scheduleMap();
}

function sizeText(bytes) {
  return bytes ? `${bytes.length.toLocaleString("en")} bytes` : "missing";
}

// ---- messages

function showMessages(title, text, status) {
  $("messages-title").textContent = title;
  $("messages").textContent = text === "" ? "(nothing printed)" : text;
  $("messages").dataset.status = String(status);
  showChanges("", "");
}

// What a filing changed, route by route, under kesp's messages.
function showChanges(title, text) {
  $("changes-title").textContent = title;
  $("changes").textContent = text;
  $("changes-title").hidden = $("changes").hidden = text === "";
}

// ---- the editor

let planName = "plan.txt";
let planHandle = null;
let lineEnding = "\n";

function lineEndingOf(text) {
  const crlf = (text.match(/\r\n/g) || []).length;
  const lf = (text.match(/\n/g) || []).length;
  return crlf > 0 && crlf * 2 >= lf ? "\r\n" : "\n";
}

// A CR stays in the text as the byte it is, shown as nothing.
function renderSpecial(code, description, placeholder) {
  const span = document.createElement("span");
  if (code !== 13) {
    span.textContent = placeholder;
    span.className = "cm-specialChar";
    span.title = description;
  }
  return span;
}

// The indentation of the line after `before` (the line up to the cursor), as
// fmt lays a plan out: a leg keyword's nodes two more than it, the legs of a
// ROUTE two in, a node line's next node under it; a blank line ends the
// block, so the next starts flush left.
function nextIndentation(before) {
  const indentation = /^[ \t]*/.exec(before)[0];
  const first = before.slice(indentation.length).toUpperCase();
  if (first === "" || first.startsWith("REPORT")) return "";
  if (first.startsWith("ROUTE")) return "  ";
  if (first.startsWith("DIRECT") || first.startsWith("AIRWAY")) return `${indentation}  `;
  return indentation;
}

// The indentation of the line at `at` by its own first word: a ROUTE or
// REPORT line flush left, a leg keyword two in; else what the line before
// gives it (nextIndentation); null when the line is not to be moved.
function lineIndentation(context, at) {
  const text = context.lineAt(at, 1).text;
  const first = text.trimStart().toUpperCase();
  if (/^(ROUTE|REPORT)/.test(first)) return 0;
  if (/^(DIRECT|AIRWAY)/.test(first)) return 2;
  return null;
}

// Enter: the file's own line end, then the indentation the plan's layout
// gives the new line; a line of blanks only is left empty.
function insertLineEnd(view) {
  const state = view.state;
  view.dispatch(state.changeByRange((range) => {
    const line = state.doc.lineAt(range.from);
    const before = line.text.slice(0, range.from - line.from);
    const blank = /^[ \t]*$/.test(before);
    const from = blank ? line.from : range.from;
    const insert = lineEnding + nextIndentation(before);
    return { changes: { from, to: range.to, insert }, range: EditorSelection.cursor(from + insert.length) };
  }), { scrollIntoView: true, userEvent: "input" });
  return true;
}

const completionSource = async (context) => {
  const line = context.state.doc.lineAt(context.pos);
  const before = line.text.slice(0, context.pos - line.from);
  const typed = /[^ \t,\-;]*$/.exec(before)[0];
  const entries = await call("complete", [textToBytes(context.state.doc.toString()), line.number - 1, context.pos - line.from]);
  if (!entries || entries.length === 0) return null;
  const sorted = entries.slice().sort((a, b) => (a.sort < b.sort ? -1 : a.sort > b.sort ? 1 : 0));
  return {
    from: context.pos - typed.length,
    options: sorted.map((entry, rank) => ({
      label: entry.label,
      detail: entry.detail,
      type: entry.kind === "node" ? "variable" : entry.kind === "keyword" ? "keyword" : "constant",
      boost: Math.max(-99, 99 - rank),
    })),
    validFor: /^[^ \t,\-;]*$/,
  };
};

function markdownText(markdown) {
  return markdown.replace(/\*\*/g, "").replace(/`/g, "");
}

const planHover = hoverTooltip(async (view, pos) => {
  const line = view.state.doc.lineAt(pos);
  const shown = await call("hover", [textToBytes(view.state.doc.toString()), line.number - 1, pos - line.from]);
  if (!shown) return null;
  return {
    pos: line.from + shown.first,
    end: line.from + shown.end,
    above: true,
    create() {
      const dom = document.createElement("div");
      dom.className = "kesp-hover";
      dom.textContent = markdownText(shown.markdown);
      return { dom };
    },
  };
});

const view = new EditorView({
  parent: $("editor"),
  state: EditorState.create({
    doc: KESP_EXAMPLE_PLAN,
    extensions: [
      EditorState.lineSeparator.of("\n"),
      lineNumbers(),
      highlightSpecialChars({ render: renderSpecial, addSpecialChars: /\r/ }),
      history(),
      drawSelection(),
      highlightActiveLine(),
      planLanguage,
      planHighlighting,
      // A leg keyword typed where a node would go moves out to its place.
      indentService.of(lineIndentation),
      planLanguage.data.of({ indentOnInput: /^\s*(route|report|direct|airway)$/i }),
      indentOnInput(),
      lintGutter(),
      autocompletion({ override: [completionSource], activateOnTyping: true }),
      planHover,
      EditorView.contentAttributes.of({ "aria-label": "the plan", tabindex: "0" }),
      // On a narrow screen a long comment wraps instead of being cut.
      EditorView.lineWrapping,
      keymap.of([{ key: "Enter", run: insertLineEnd }, { key: "Mod-Enter", run: () => (fileRoutes(), true) },
        { key: "Mod-s", run: () => (savePlan(), true), preventDefault: true }, { key: "Mod-.", run: firstFix }, ...completionKeymap, ...lintKeymap, ...historyKeymap, ...defaultKeymap]),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) {
          scheduleLint();
          scheduleMap();
          scheduleKeeping();
        }
      }),
    ],
  }),
});

function planBytes() {
  return textToBytes(view.state.doc.toString());
}

function setPlan(bytes, name, handle) {
  const text = bytesToText(bytes);
  lineEnding = lineEndingOf(text);
  planName = name;
  planHandle = handle || null;
  $("plan-name").textContent = name;
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  savedText = view.state.doc.toString();
}

// ---- what is kept: the plan in this browser and in the address

let savedText = KESP_EXAMPLE_PLAN;  // the text as last opened or saved
let keepTimer = null;
let keptText = null;
const keepDelay = 300;

function unsaved() {
  return view.state.doc.toString() !== savedText;
}

function scheduleKeeping() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(keepPlan, keepDelay);
}

// Every write to the store in order, so that the last one asked is the last one made.
let writes = Promise.resolve();
let writing = 0;
function store(write) {
  ++writing;
  writes = writes.then(write).finally(() => --writing);
  return writes;
}

async function keepPlan() {
  const text = view.state.doc.toString();
  const bytes = textToBytes(text);
  // An empty plan has no link: the address is the page's own.
  const fragment = bytes.length > 0 ? `#${await planFragment(bytes)}` : "";
  window.history.replaceState(null, "", location.pathname + location.search + fragment);
  await store(() => keep("plan", { bytes, name: planName, unsaved: unsaved() }));
  if (view.state.doc.toString() === text) keptText = text;
}

// Asks before the text is replaced, where it has changes not saved.
function mayReplacePlan() {
  return !unsaved() || window.confirm(`${planName} has changes that are not saved. Replace it?`);
}

// ---- lint as you type

let lintTimer = null;
let lintVersion = 0;
let lintedDoc = null;  // the text whose findings are on screen
const timings = { lastLint: null };

function place(doc, line, column) {
  if (line < 1) return 0;
  if (line > doc.lines) return doc.length;
  const at = doc.line(line);
  return Math.min(at.to, at.from + Math.max(0, column - 1));
}

function applyFix(target, doc, fix) {
  // A fix is made for the text it was found in; after an edit the next lint offers it again.
  if (target.state.doc !== doc) return;
  target.dispatch({
    changes: fix.edits.map((edit) => ({
      from: place(doc, edit.line, edit.column),
      to: place(doc, edit.end_line, edit.end_column),
      insert: edit.text,
    })),
    userEvent: "input.fix",
  });
}

// A fix taken from a diagnostic shown for an older text (the lint of the
// last keystrokes not on screen yet) is looked for again in the text as it
// is now, at the line the diagnostic has moved to: the click is never lost.
async function applyFixNow(target, doc, record, fix, at) {
  if (target.state.doc === doc) {
    applyFix(target, doc, fix);
    return;
  }
  const now = target.state.doc;
  const line = now.lineAt(Math.min(at, now.length)).number;
  const found = [];
  await call("lint", [textToBytes(now.toString()), line, line], { onRecords: (batch) => found.push(...batch) });
  const same = found.find((other) => other.code === record.code && other.line === line);
  const again = same && same.fixes.find((other) => other.title === fix.title);
  if (again) applyFix(target, now, again);
}

// The chain that bridges a stretch out of range, searched for when asked: a
// search costs far more than the lint of the plan.
function chainAction(doc, record) {
  return {
    name: "bridge with an in-range chain (changes the route)",
    async apply(target) {
      const found = [];
      await call("lint", [textToBytes(doc.toString()), record.line, record.line], { onRecords: (batch) => found.push(...batch) });
      const same = found.find((other) => other.code === record.code && other.line === record.line && other.fixes.length > 0);
      if (same) applyFix(target, doc, same.fixes[0]);
      else $("map-info").textContent = `no in-range chain bridges line ${record.line}`;
    },
  };
}

function diagnosticOf(doc, record) {
  const from = place(doc, record.line, record.column);
  const to = Math.max(from, place(doc, record.end_line || record.line, record.end_column));
  const actions = record.fixes.map((fix) => ({
    name: fix.safe ? fix.title : `${fix.title} (changes the route)`,
    apply: (target, at) => applyFixNow(target, doc, record, fix, at),
  }));
  if (record.code === "out-of-vor-range" && record.fixes.length === 0) actions.push(chainAction(doc, record));
  return {
    from,
    to,
    severity: record.severity,
    source: "kesp",
    message: `${record.message} [${record.code}]`,
    code: record.code,
    actions,
    renderMessage() {
      const dom = document.createElement("div");
      dom.textContent = `${record.message} [${record.code}]`;
      const explain = document.createElement("div");
      explain.className = "kesp-explain";
      dom.append(explain);
      explanation(record.code).then((text) => (explain.textContent = text));
      return dom;
    },
  };
}

// kesp-db lint --explain CODE, asked once a code.
const explanations = new Map();
function explanation(code) {
  if (!explanations.has(code))
    explanations.set(code, call("run", [["kesp-db", "lint", "--explain", code], {}])
      .then((outcome) => (outcome && outcome.status === 0 ? bytesToText(outcome.stdout).trim() : "")));
  return explanations.get(code);
}

// Ctrl-.: the first fix of the finding at the cursor.
function firstFix(target) {
  const head = target.state.selection.main.head;
  let found = null;
  forEachDiagnostic(target.state, (diagnostic, from, to) => {
    if (!found && from <= head && head <= to && diagnostic.actions && diagnostic.actions.length > 0) found = { diagnostic, from, to };
  });
  if (found) found.diagnostic.actions[0].apply(target, found.from, found.to);
  return found !== null;
}

function scheduleLint() {
  clearTimeout(lintTimer);
  const typed = performance.now();
  lintTimer = setTimeout(() => lintNow(typed), lintDelay);
}

async function lintNow(typed) {
  const version = ++lintVersion;
  const doc = view.state.doc;
  if (!database.nodes) {
    view.dispatch(setDiagnostics(view.state, []));
    lintedDoc = doc;
    $("lint-summary").textContent = "open a database or take the sample to check the plan";
    return;
  }
  const records = [];
  const outcome = await call("lint", [textToBytes(doc.toString())], { latestOnly: true, onRecords: (batch) => records.push(...batch) });
  if (!outcome || version !== lintVersion || view.state.doc !== doc) return;  // a later edit has its own lint
  const diagnostics = records.map((record) => diagnosticOf(doc, record));
  view.dispatch(setDiagnostics(view.state, diagnostics));
  lintedDoc = doc;
  const errors = records.filter((record) => record.severity === "error").length;
  const warnings = records.length - errors;
  lastLintErrors = errors;
  // Status 2: NODES.BIN or ROUTES.BIN cannot be read, and lint checked nothing.
  const problem = outcome.status === 2 ? ` (${bytesToText(outcome.stderr).trim()})` : "";
  $("lint-summary").textContent =
    outcome.status === 2 ? `the database cannot be used${problem}`
      : errors + warnings === 0 ? "kesp would file this plan without a word"
        : `${errors} error${errors === 1 ? "" : "s"}, ${warnings} warning${warnings === 1 ? "" : "s"}`;
  $("lint-summary").dataset.errors = String(errors);
  requestAnimationFrame(() => {
    timings.lastLint = { lintMs: outcome.ms, onScreenMs: performance.now() - typed, findings: records.length };
    document.body.dataset.linted = String(version);
  });
}

// ---- the map

let lastLintErrors = 0;
let mapTimer = null;
let mapVersion = 0;
let mapShownFor = null;
let planDrawn = false;  // the map shows the plan's own routes (not the stored ones)
let viewBox = null;
let fullBox = null;

function scheduleMap() {
  clearTimeout(mapTimer);
  mapTimer = setTimeout(drawMap, mapDelay);
}

async function drawMap() {
  if (!database.nodes) return;
  const version = ++mapVersion;
  const doc = view.state.doc;
  const bytes = planBytes();
  let outcome = await call("map", [bytes]);
  let note = "the plan's routes";
  const refused = outcome && outcome.status !== 0;
  if (refused && planDrawn) {
    // A plan that kesp would refuse (a half-typed line) has no routes to draw:
    // its last good drawing stays, dimmed, until it has again.
    if (version !== mapVersion || view.state.doc !== doc) return;
    $("map").classList.add("stale");
    $("map-note").textContent = "the plan has errors: its last good map, dimmed";
    document.body.dataset.mapped = String(version);
    return;
  }
  if (refused) {
    note = "the stored routes, dimmed (the plan has errors)";
    outcome = await call("map", [null]);
  }
  // Typed on since: the drawing of a long plan's map would hold up the page
  // while its findings come; the map after the next pause shows it.
  if (!outcome || version !== mapVersion || view.state.doc !== doc) return;
  const svg = new TextDecoder().decode(outcome.stdout);
  $("map-note").textContent = outcome.status === 0 ? note : bytesToText(outcome.stderr).trim();
  $("map").classList.toggle("stale", refused);
  planDrawn = !refused && outcome.status === 0;
  showMap(svg, version);
}

function showMap(svg, version) {
  if (mapShownFor === svg) {
    document.body.dataset.mapped = String(version);
    return;
  }
  mapShownFor = svg;
  $("map").innerHTML = svg;
  const root = $("map").querySelector("svg");
  if (!root) return;
  root.removeAttribute("width");
  root.removeAttribute("height");
  fullBox = root.getAttribute("viewBox").split(" ").map(Number);
  viewBox = fullBox.slice();
  labelScale();
  document.body.dataset.mapped = String(version);
}

// Labels at the same size on the screen however far the map is zoomed; the
// names of nodes off the routes only where there is room for them.
function labelScale() {
  const root = $("map").querySelector("svg");
  if (!root || !viewBox || root.clientWidth === 0) return;
  const unit = Math.max(viewBox[2] / root.clientWidth, viewBox[3] / root.clientHeight);
  root.style.setProperty("--unit", String(unit));
  root.classList.toggle("far", unit > 0.8);
}
new ResizeObserver(labelScale).observe($("map"));

function applyViewBox() {
  const root = $("map").querySelector("svg");
  if (root && viewBox) root.setAttribute("viewBox", viewBox.join(" "));
  labelScale();
}

function zoom(factor, clientX, clientY) {
  const root = $("map").querySelector("svg");
  if (!root || !viewBox) return;
  const box = root.getBoundingClientRect();
  const fx = clientX === undefined ? 0.5 : (clientX - box.left) / box.width;
  const fy = clientY === undefined ? 0.5 : (clientY - box.top) / box.height;
  const [x, y, w, h] = viewBox;
  const nw = w * factor;
  const nh = h * factor;
  viewBox = [x + (w - nw) * fx, y + (h - nh) * fy, nw, nh];
  applyViewBox();
}

let drag = null;
$("map").addEventListener("wheel", (event) => {
  event.preventDefault();
  zoom(event.deltaY > 0 ? 1.2 : 1 / 1.2, event.clientX, event.clientY);
}, { passive: false });
$("map").addEventListener("pointerdown", (event) => {
  drag = { x: event.clientX, y: event.clientY, box: viewBox && viewBox.slice(), moved: false };
});
$("map").addEventListener("pointermove", (event) => {
  const root = $("map").querySelector("svg");
  if (!drag || !root || !drag.box) return;
  const dx = event.clientX - drag.x;
  const dy = event.clientY - drag.y;
  if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
  if (!drag.moved) return;
  const box = root.getBoundingClientRect();
  const unit = Math.max(drag.box[2] / box.width, drag.box[3] / box.height);
  viewBox = [drag.box[0] - dx * unit, drag.box[1] - dy * unit, drag.box[2], drag.box[3]];
  applyViewBox();
});
$("map").addEventListener("pointerup", (event) => {
  const moved = drag && drag.moved;
  drag = null;
  if (!moved) mapClick(event.clientX, event.clientY);
});
$("zoom-in").onclick = () => zoom(1 / 1.5);
$("zoom-out").onclick = () => zoom(1.5);
$("zoom-fit").onclick = () => {
  viewBox = fullBox && fullBox.slice();
  applyViewBox();
};

// What is under the pointer, or a few pixels from it: lines are thin.
function mapTarget(x, y) {
  for (const [dx, dy] of [[0, 0], [3, 0], [-3, 0], [0, 3], [0, -3], [5, 5], [-5, -5], [5, -5], [-5, 5], [7, 0], [-7, 0], [0, 7], [0, -7]]) {
    for (const element of document.elementsFromPoint(x + dx, y + dy)) {
      const node = element.closest && element.closest("[data-node]");
      if (node && $("map").contains(node)) return { node };
      const route = element.closest && element.closest("g.route[data-pair]");
      if (route && $("map").contains(route)) return { route };
    }
  }
  return null;
}

// The line of the plan's ROUTE block for `pair` (either way round), the last one as kesp keeps it; -1: none.
function blockLine(pair) {
  const [a, b] = pair.toUpperCase().split("-");
  let found = -1;
  for (let n = 1; n <= view.state.doc.lines; ++n) {
    const words = view.state.doc.line(n).text.toUpperCase().split(/[ \t,\-]+/).filter((word) => word !== "");
    if (words.length >= 2 && words[0].startsWith("ROUTE")) {
      const rest = words[0] === "ROUTE" ? words.slice(1) : [words[0].slice(5), ...words.slice(1)];
      if ((rest[0] === a && rest[1] === b) || (rest[0] === b && rest[1] === a)) found = n;
    }
  }
  return found;
}

async function mapClick(x, y) {
  const target = mapTarget(x, y);
  if (!target) return;
  if (target.route) {
    const pair = target.route.dataset.pair;
    const line = blockLine(pair);
    if (line > 0) {
      const at = view.state.doc.line(line).from;
      view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: "start" }) });
      view.focus();
      $("map-info").textContent = `${pair}: its block is at line ${line}`;
    } else {
      const outcome = await call("report", [[pair]]);
      showMessages(`kesp REPORT ${pair}`, outcome.messages, outcome.status);
      $("map-info").textContent = `${pair}: stored route, not in the plan`;
    }
    return;
  }
  const name = target.node.dataset.node;
  const outcome = await call("nodes", [["--json", name]]);
  const rows = new TextDecoder().decode(outcome.stdout).split("\n").filter((line) => line !== "").map((line) => JSON.parse(line));
  const node = rows.find((row) => row.name === name);
  showRange(target.node, node);
  $("map-info").textContent = !node ? name
    : `${name}: ${node.range_nm > 0 ? `range ${node.range_nm} nm` : "a fix, no range"}` +
      `${node.frequency_mhz ? `, ${node.frequency_mhz} MHz` : ""}, at ${node.coord_a} ${node.coord_b}`;
}

function showRange(element, node) {
  const root = $("map").querySelector("svg");
  const old = root.querySelector("#kesp-picked-range");
  if (old) old.remove();
  if (!node || !(node.range_nm > 0)) return;
  const box = element.getBBox();
  const circle = document.createElementNS("http://www.w3.org/2000/svg", "circle");
  circle.id = "kesp-picked-range";
  circle.setAttribute("cx", String(box.x + box.width / 2));
  circle.setAttribute("cy", String(box.y + box.height / 2));
  circle.setAttribute("r", String((node.range_nm / nmPerMapUnit) * Number(root.dataset.scale)));
  circle.setAttribute("fill", "#1d4e89");
  circle.setAttribute("fill-opacity", "0.08");
  circle.setAttribute("stroke", "#1d4e89");
  circle.setAttribute("stroke-dasharray", "6 3");
  circle.setAttribute("pointer-events", "none");
  root.appendChild(circle);
}

// ---- files

function offerDownload(bytes, name, label) {
  const link = $("download");
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  link.textContent = label;
  link.hidden = false;
}

async function openFiles(files) {
  let nodes = database.nodes;
  let routes = database.routes;
  let databaseChanged = false;
  for (const { file, handle } of files) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const upper = file.name.toUpperCase();
    if (upper === "NODES.BIN") {
      nodes = bytes;
      databaseChanged = true;
    } else if (upper === "ROUTES.BIN") {
      routes = bytes;
      databaseChanged = true;
    } else if (mayReplacePlan()) {
      setPlan(bytes, file.name, handle);
    }
  }
  if (databaseChanged) setDatabase(nodes, routes, `NODES.BIN ${sizeText(nodes)}, ROUTES.BIN ${sizeText(routes)}`);
}

$("open").onclick = async () => {
  if (window.showOpenFilePicker) {
    let handles;
    try {
      handles = await window.showOpenFilePicker({ multiple: true });
    } catch {
      return;  // the user closed the picker
    }
    await openFiles(await Promise.all(handles.map(async (handle) => ({ file: await handle.getFile(), handle }))));
  } else {
    $("file-input").click();
  }
};
$("file-input").onchange = async () => {
  await openFiles([...$("file-input").files].map((file) => ({ file, handle: null })));
  $("file-input").value = "";
};

// Saved only when asked: back into the file it came from where the browser lets the page, else as a download.
$("save").onclick = () => savePlan();
async function savePlan() {
  const bytes = planBytes();
  if (planHandle && planHandle.createWritable) {
    const writable = await planHandle.createWritable();
    await writable.write(bytes);
    await writable.close();
    showMessages("Saved", `${planName}: ${bytes.length} bytes written`, 0);
  } else {
    offerDownload(bytes, planName, `Download ${planName}`);
  }
  savedText = bytesToText(bytes);
  scheduleKeeping();
}

$("sample").onclick = async () => {
  const outcome = await call("sample");
  setDatabase(outcome.nodes, outcome.routes, "the sample database (kesp-db sample)");
  showMessages("kesp-db sample", outcome.messages, outcome.status);
};

$("format").onclick = async () => {
  const outcome = await call("fmt", [planBytes()]);
  if (outcome.plan) {
    const text = bytesToText(outcome.plan);
    if (text !== view.state.doc.toString())
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: "input.format" });
  }
  showMessages("kesp-db fmt", outcome.messages, outcome.status);
};

$("file-routes").onclick = () => fileRoutes();
let routesBefore = null;  // the ROUTES.BIN before the last filing, for Undo filing
async function fileRoutes() {
  if (!database.nodes) {
    showMessages("kesp", "Open NODES.BIN and ROUTES.BIN, or take the sample database, first.", 2);
    return;
  }
  const before = database.routes;
  const outcome = await call("file", [planBytes()]);
  $("download").hidden = true;
  showMessages(`kesp ${planName}: status ${outcome.status}`, outcome.messages, outcome.status);
  if (outcome.routes) {
    // As kesp leaves the file on disk: the page's database now holds the new routes.
    routesBefore = { routes: before, label: database.label };
    setDatabase(database.nodes, outcome.routes, `${database.label.replace(/ \(filed.*$/, "")} (filed: ROUTES.BIN ${sizeText(outcome.routes)})`);
    offerDownload(outcome.routes, "ROUTES.BIN", `Download the new ROUTES.BIN (${sizeText(outcome.routes)})`);
    $("undo-filing").hidden = false;
    const changed = await routesDiff(before, outcome.routes, "ROUTES.BIN.before", "ROUTES.BIN");
    showChanges("What the filing changed (kesp-db diff ROUTES.BIN.before ROUTES.BIN)", changed.text || "nothing");
  }
}

// kesp-db diff --nodes NODES.BIN of two ROUTES.BIN, named as given: its text and its records.
async function routesDiff(a, b, nameA, nameB) {
  const files = { [nameA]: a, [nameB]: b };
  const [text, json] = await Promise.all([["--nodes", "NODES.BIN", nameA, nameB], ["--json", "--nodes", "NODES.BIN", nameA, nameB]]
    .map((words) => call("run", [["kesp-db", "diff", ...words], files])));
  const records = bytesToText(json.stdout).split("\n").filter((line) => line !== "").map((line) => JSON.parse(line));
  return { text: bytesToText(text.stdout) + bytesToText(text.stderr), status: text.status, records };
}

$("undo-filing").onclick = () => {
  if (!routesBefore) return;
  const { routes, label } = routesBefore;
  routesBefore = null;
  setDatabase(database.nodes, routes, label);
  $("undo-filing").hidden = true;
  offerDownload(routes, "ROUTES.BIN", `Download ROUTES.BIN as it was (${sizeText(routes)})`);
  showMessages("Filing undone", `ROUTES.BIN is back as it was before the filing (${sizeText(routes)}).`, 0);
};

$("new-plan").onclick = () => {
  if (!mayReplacePlan()) return;
  setPlan(new Uint8Array(0), "plan.txt", null);
  store(() => forget("plan"));
  window.history.replaceState(null, "", location.pathname + location.search);
};

$("forget").onclick = () => {
  setDatabase(null, null, "no database");
  routesBefore = null;
  $("undo-filing").hidden = true;
  showMessages("Database forgotten", "This browser no longer keeps a database: open NODES.BIN and ROUTES.BIN, or take the sample.", 0);
};

$("copy-link").onclick = async () => {
  await keepPlan();
  let copied = false;
  try {
    await navigator.clipboard.writeText(location.href);
    copied = true;
  } catch {
    // Some browsers give no clipboard to a page from file://: the address bar holds the link too.
  }
  $("map-info").textContent = copied ? "The link to this plan is copied: the plan is in the link itself, and nothing is sent."
    : "The address bar holds the link to this plan (the plan is in the link itself).";
};

// ---- compare two databases

$("compare").onclick = () => $("compare-input").click();
$("compare-input").onchange = async () => {
  const file = $("compare-input").files[0];
  $("compare-input").value = "";
  if (!file || !database.nodes) {
    if (file) showMessages("kesp-db diff", "Open NODES.BIN and ROUTES.BIN, or take the sample database, first.", 2);
    return;
  }
  await compareWith(new Uint8Array(await file.arrayBuffer()), file.name);
};

// The page's ROUTES.BIN against `other`: kesp-db diff's text, and its routes
// on the map (added and changed as `other` has them, removed as the page's
// database has them), each in its own colour.
async function compareWith(other, name) {
  const otherName = name.toUpperCase() === "ROUTES.BIN" ? "OTHER-ROUTES.BIN" : name;
  const changed = await routesDiff(database.routes, other, "ROUTES.BIN", otherName);
  showMessages(`kesp-db diff ROUTES.BIN ${otherName}: status ${changed.status}`, changed.text, changed.status === 1 ? 0 : changed.status);
  const kinds = new Map(changed.records.filter((record) => record.pair).map((record) => [record.pair, record.change]));
  const there = [...kinds].filter(([, change]) => change !== "removed").map(([pair]) => pair);
  const gone = [...kinds].filter(([, change]) => change === "removed").map(([pair]) => pair);
  const drawn = there.length > 0 ? await call("run", [["kesp-db", "map", ...there, "-o", "-"], { "ROUTES.BIN": other }]) : null;
  const removed = gone.length > 0 ? await call("run", [["kesp-db", "map", ...gone, "-o", "-"], {}]) : null;
  const base = drawn && drawn.status === 0 ? drawn : removed;
  if (!base || base.status !== 0) return;
  // The comparison stays until the text changes: a map asked for before it is left out.
  clearTimeout(mapTimer);
  ++mapVersion;
  showMap(new TextDecoder().decode(base.stdout), mapVersion);
  const root = $("map").querySelector("svg");
  if (base === drawn && removed && removed.status === 0) moveRoutes(root, removed.stdout);
  for (const group of root.querySelectorAll("g.route[data-pair]")) {
    const [a, b] = group.dataset.pair.split("-");
    const change = kinds.get(`${a}-${b}`) || kinds.get(`${b}-${a}`);
    if (change) group.classList.add(change.startsWith("damaged") ? "changed" : change);
  }
  $("map").classList.remove("stale");
  mapShownFor = null;
  planDrawn = false;
  $("map-note").textContent = `kesp-db diff against ${otherName}: added in green, changed in orange, removed in red`;
  document.body.dataset.compared = String(kinds.size);
}

// The routes of another map's SVG into `root`, moved from its projection to root's.
function moveRoutes(root, svgBytes) {
  const other = new DOMParser().parseFromString(new TextDecoder().decode(svgBytes), "image/svg+xml").documentElement;
  const number = (element, name) => Number(element.dataset[name]);
  const scale = number(root, "scale") / number(other, "scale");
  const tx = number(root, "left") + (number(other, "minA") - number(root, "minA")) * number(root, "scale") - number(other, "left") * scale;
  const ty = number(root, "top") + (number(root, "maxB") - number(other, "maxB")) * number(root, "scale") - number(other, "top") * scale;
  const holder = root.querySelector("g[clip-path]") || root;
  for (const group of other.querySelectorAll("g.route[data-pair]")) {
    const moved = document.importNode(group, true);
    moved.setAttribute("transform", `translate(${tx} ${ty}) scale(${scale})`);
    holder.append(moved);
  }
}

// ---- for the tests and the benchmark

// Whenever a key combination is not the editor's: Ctrl-S saves, Ctrl-Enter files.
document.addEventListener("keydown", (event) => {
  if (event.defaultPrevented || !(event.ctrlKey || event.metaKey)) return;
  if (event.key === "s") {
    event.preventDefault();
    savePlan();
  } else if (event.key === "Enter") {
    event.preventDefault();
    fileRoutes();
  }
});

// ---- theme, help, version

function setTheme(dark) {
  document.documentElement.dataset.theme = dark ? "dark" : "light";
  $("theme").setAttribute("aria-pressed", String(dark));
  $("theme").textContent = dark ? "Light" : "Dark";
  $("theme").title = dark ? "light colours" : "dark colours";
}
const themeChosen = (() => {
  try {
    return localStorage.getItem("kesp-theme");
  } catch {
    return null;
  }
})();
setTheme(themeChosen ? themeChosen === "dark" : matchMedia("(prefers-color-scheme: dark)").matches);
$("theme").onclick = () => {
  const dark = document.documentElement.dataset.theme !== "dark";
  setTheme(dark);
  try {
    localStorage.setItem("kesp-theme", dark ? "dark" : "light");
  } catch {
    // kept for this visit only
  }
};
$("help-button").onclick = () => {
  $("help").hidden = !$("help").hidden;
  $("help-button").setAttribute("aria-expanded", String(!$("help").hidden));
};

// What the page had: the plan of its link, else the plan it kept, and the database it kept.
async function restore() {
  const [fromLink, keptPlan, keptDatabase] = await Promise.all([planOfFragment(location.hash), kept("plan"), kept("database")]);
  if (keptDatabase && keptDatabase.nodes) setDatabase(keptDatabase.nodes, keptDatabase.routes, keptDatabase.label, false);
  if (fromLink) {
    setPlan(fromLink, "plan.txt", null);
    if (!keptDatabase) {
      const outcome = await call("sample");
      setDatabase(outcome.nodes, outcome.routes, "the sample database (kesp-db sample)");
      showMessages("A plan from a link", "The link's plan is checked against the sample database, as this browser has none: open NODES.BIN and ROUTES.BIN to check it against yours.", 0);
    }
  } else if (keptPlan) {
    setPlan(keptPlan.bytes, keptPlan.name, null);
    if (keptPlan.unsaved) savedText = null;
  }
}

window.kesp = { ready, call, view, timings, setPlan, planBytes, setDatabase, database: () => database,
  linted: () => lintedDoc === view.state.doc, kept: () => writing === 0 && keptText === view.state.doc.toString(), compareWith };
ready.then(async (ms) => {
  window.kesp.readyMs = performance.now();
  window.kesp.moduleMs = ms;
  $("database").textContent = database.label;
  const version = await call("run", [["kesp-db", "--version"], {}]);
  $("version").textContent = bytesToText(version.stdout).trim();
  await restore();
  document.body.dataset.ready = "1";
  scheduleLint();
});
