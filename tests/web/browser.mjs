// What the browser tests share: the installed chromium driven by
// puppeteer-core (from web/node_modules), a server on 127.0.0.1 for the
// page's folder that the test starts and stops, the page opened and ready,
// and runs of the native programs in a folder of their own.
import { createRequire } from "node:module";
import { createServer } from "node:http";
import { spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "../../web/package.json"));
const puppeteer = require("puppeteer-core");

export const chromiumPath = process.env.KESP_CHROMIUM || "/usr/bin/chromium";

export async function launch() {
  const args = ["--disable-background-networking", "--disable-component-update", "--disable-default-apps",
    "--disable-sync", "--no-first-run", "--disable-extensions", "--disable-features=Translate,MediaRouter",
    "--metrics-recording-only", "--no-default-browser-check"];
  // The sandbox needs user namespaces that root in a container lacks.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: chromiumPath, headless: true, args });
}

// Serves the one file `page` at http://127.0.0.1:PORT/NAME; {url, close}.
export async function serve(page) {
  const name = basename(page);
  const server = createServer((request, response) => {
    if (request.url === `/${name}`) {
      response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      response.end(readFileSync(page));
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
  return {
    url: `http://127.0.0.1:${server.address().port}/${name}`,
    // The browser keeps its connection open: closed here, so that the server ends now.
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

// Opens the page and waits for its module; every request it makes is in requests.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const requests = [];
  const errors = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(url);
  await page.waitForSelector("body[data-ready]", { timeout: 20000 });
  return { page, requests, errors };
}

export function temporaryFolder(label) {
  return mkdtempSync(join(tmpdir(), `kesp-web-${label}-`));
}

export function removeFolder(folder) {
  rmSync(folder, { recursive: true, force: true });
}

// The files a run gets, by name, as Buffers; a case is {words, files}.
// The native run has a folder named "database" as the page's runs have.
export function runNative(programs, folder, testCase) {
  const work = join(folder, "database");
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });
  for (const [name, bytes] of Object.entries(testCase.files)) writeFileSync(join(work, name), bytes);
  const [program, ...args] = testCase.words;
  const ran = spawnSync(programs[program], args, { cwd: work, maxBuffer: 1 << 28 });
  const files = {};
  for (const name of ["NODES.BIN", "ROUTES.BIN", ...Object.keys(testCase.files)])
    files[name] = existsSync(join(work, name)) ? readFileSync(join(work, name)) : null;
  // The page's folder is /database: where a message names the folder, the native one is said so.
  const folderText = (bytes) => Buffer.from(bytes.toString("latin1").split(resolve(work)).join("/database"), "latin1");
  return { status: ran.status, stdout: folderText(ran.stdout), stderr: folderText(ran.stderr), files };
}

// Runs the cases in the page's worker, in order, in one module instance.
export async function runInPage(page, cases) {
  const encoded = cases.map((testCase) => ({
    words: testCase.words,
    files: Object.fromEntries(Object.entries(testCase.files).map(([name, bytes]) => [name, bytes.toString("base64")])),
    interruptAt: testCase.interruptAt || 0,
    editorLint: testCase.editorLint || false,
  }));
  const results = await page.evaluate(async (list) => {
    const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const encode = (bytes) => {
      let text = "";
      for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
      return btoa(text);
    };
    const out = [];
    for (const testCase of list) {
      const files = Object.fromEntries(Object.entries(testCase.files).map(([name, text]) => [name, decode(text)]));
      if (testCase.interruptAt) await window.kesp.call("interruptAt", [testCase.interruptAt]);
      let result;
      if (testCase.editorLint) {
        // The editor's lint (every chain fix asked for), for what kesp-db lint --format=json prints.
        window.kesp.setDatabase(files["NODES.BIN"], files["ROUTES.BIN"], "test");
        result = await window.kesp.call("lint", [files["plan.txt"], 1, 4294967295]);
        result.files = {};
      } else {
        result = await window.kesp.call("run", [testCase.words, files]);
      }
      out.push({
        status: result.status,
        stdout: encode(result.stdout),
        stderr: encode(result.stderr),
        files: Object.fromEntries(Object.entries(result.files).map(([name, bytes]) => [name, bytes ? encode(bytes) : null])),
      });
    }
    return out;
  }, encoded);
  return results.map((result) => ({
    status: result.status,
    stdout: Buffer.from(result.stdout, "base64"),
    stderr: Buffer.from(result.stderr, "base64"),
    files: Object.fromEntries(Object.entries(result.files).map(([name, text]) => [name, text === null ? null : Buffer.from(text, "base64")])),
  }));
}

function same(a, b) {
  return a === null || b === null ? a === b : Buffer.compare(a, b) === 0;
}

// What differs between two results of a case, "" when nothing.
export function difference(expected, actual) {
  const parts = [];
  if (expected.status !== actual.status) parts.push(`status ${expected.status} != ${actual.status}`);
  for (const stream of ["stdout", "stderr"])
    if (!same(expected[stream], actual[stream])) {
      let at = 0;
      while (at < expected[stream].length && expected[stream][at] === actual[stream][at]) ++at;
      const around = (bytes) => JSON.stringify(bytes.subarray(Math.max(0, at - 200), at + 200).toString("latin1"));
      parts.push(`${stream}, from byte ${at}:\n--- native\n${around(expected[stream])}\n--- page\n${around(actual[stream])}`);
    }
  for (const name of Object.keys(expected.files))
    if (!same(expected.files[name], actual.files[name])) parts.push(`file ${name} differs`);
  return parts.join("\n");
}

export function describe(testCase) {
  return testCase.words.map((word) => JSON.stringify(word)).join(" ") + (testCase.label ? ` (${testCase.label})` : "");
}
