// The worker that runs kesp and kesp-db for the page, so that a lint of a
// long plan never holds up typing. Calls are answered in order; of the lints
// waiting, only the latest runs: the others are answered as dropped.
import createKespModule from "kesp-module";
import { makeCore, makeOperations } from "./kesp_core.js";

let operations = null;
let database = { nodes: null, routes: null };
const waiting = [];
let draining = false;

function answer(message) {
  self.postMessage(message);
}

// Buffers the page has handed back after reading the lines in them, for the
// next lines: in a browser's worker a new buffer for each chunk cost half as
// much as the lint that printed it (its memory is new to the process), and
// moving the same ones back and forth costs next to nothing. A few only.
const spareBuffers = [];
const mostSpareBuffers = 64;
const chunkBytes = 1 << 16;

// The lines of a chunk (a view into the module's memory), copied into a buffer and moved to the page.
function sendLines(id, view) {
  const found = spareBuffers.findIndex((buffer) => buffer.byteLength >= view.length);
  const buffer = found >= 0 ? spareBuffers.splice(found, 1)[0] : new ArrayBuffer(Math.max(view.length, chunkBytes));
  const bytes = new Uint8Array(buffer, 0, view.length);
  bytes.set(view);
  self.postMessage({ type: "lines", id, bytes }, [buffer]);
}

function perform(call) {
  const started = performance.now();
  try {
    let result;
    if (call.op === "lint") {
      const [plan, first, last] = call.args;
      // The lines go to the page as the bytes they are, each chunk moved, not copied: a
      // structured clone of the records cost more than the lint, and the page parses
      // them as fast as the worker would.
      const onLines = call.records ? (view) => sendLines(call.id, view) : null;
      result = operations.lint(database, plan, onLines, first, last);
    } else {
      result = operations[call.op](database, ...call.args);
    }
    answer({ type: "done", id: call.id, result, ms: performance.now() - started });
  } catch (error) {
    answer({ type: "done", id: call.id, error: String(error && error.stack ? error.stack : error) });
  }
}

function drain() {
  draining = false;
  const calls = waiting.splice(0);
  const lastLint = calls.map((call) => call.op).lastIndexOf("lint");
  calls.forEach((call, k) => {
    if (call.type === "database") {
      database = { nodes: call.nodes, routes: call.routes };
    } else if (call.op === "lint" && k !== lastLint && call.latestOnly) {
      answer({ type: "done", id: call.id, dropped: true });
    } else {
      perform(call);
    }
  });
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.type === "spare") {
    if (spareBuffers.length < mostSpareBuffers) spareBuffers.push(message.buffer);
    return;
  }
  if (message.type === "init") {
    const started = performance.now();
    operations = makeOperations(await makeCore(createKespModule, new Uint8Array(message.wasm)));
    answer({ type: "ready", ms: performance.now() - started });
    if (waiting.length > 0) setTimeout(drain, 0);
    return;
  }
  waiting.push(message);
  if (operations && !draining) {
    draining = true;
    setTimeout(drain, 0);
  }
};
