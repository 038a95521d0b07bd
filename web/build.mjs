// Builds kesp.html: the page's code bundled by esbuild, the worker's code
// (kesp_core.js and emscripten's glue) in it as text, the module's .wasm
// gzipped and inlined as base64, and the style, all in one file that needs
// nothing else. Base64 hides the module's repeats from a later gzip, so it
// is compressed before: the page inflates it with the browser's own
// DecompressionStream. The content security policy allows the page's own
// scripts by their hashes, made here from the finished page, and no other.
//   node build.mjs MODULE.js MODULE.wasm EXAMPLE-PLAN OUTPUT.html
import { build } from "esbuild";
import { readFileSync, writeFileSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { createHash } from "node:crypto";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [moduleJs, moduleWasm, examplePlan, output] = process.argv.slice(2).map((path) => resolve(path));
if (!output) {
  console.error("usage: node build.mjs MODULE.js MODULE.wasm EXAMPLE-PLAN OUTPUT.html");
  process.exit(2);
}

const common = { bundle: true, write: false, minify: true, format: "iife", target: ["chrome100", "firefox100", "safari15"], legalComments: "none" };

const worker = await build({
  ...common,
  entryPoints: [join(here, "src/worker.js")],
  alias: { "kesp-module": moduleJs },
});
const workerSource = worker.outputFiles[0].text;

const app = await build({
  ...common,
  entryPoints: [join(here, "src/main.js")],
  define: {
    KESP_WORKER_SOURCE: JSON.stringify(workerSource),
    KESP_EXAMPLE_PLAN: JSON.stringify(readFileSync(examplePlan, "latin1")),
  },
});
// Nothing in the script may end its element early.
const appSource = app.outputFiles[0].text.replace(/<\/(script)/gi, "<\\/$1");

const unhashed = readFileSync(join(here, "src/page.html"), "utf8")
  .replace("@@STYLE@@", () => readFileSync(join(here, "src/page.css"), "utf8").trim())
  .replace("@@WASM@@", () => gzipSync(readFileSync(moduleWasm), { level: 9 }).toString("base64"))
  .replace("@@APP@@", () => appSource.trim());
// Every <script> without a type runs: its text, as the browser reads it, is
// what the hash covers. A data block (the module) has a type and never runs.
// A CR would reach the browser as LF and break its hash: there is none.
const scriptTexts = [...unhashed.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((found) => found[1]);
if (scriptTexts.length === 0 || scriptTexts.some((text) => text.includes("\r"))) {
  console.error("build.mjs: the page's scripts cannot be hashed (none, or one holds a CR)");
  process.exit(1);
}
const hashes = scriptTexts.map((text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`);
const page = unhashed.replace("@@SCRIPT_HASHES@@", () => hashes.join(" "));
writeFileSync(output, page);
const gzipped = gzipSync(Buffer.from(page), { level: 9 }).length;
console.log(`kesp.html: ${page.length} bytes, ${gzipped} gzip (-9), of which the module ${readFileSync(moduleWasm).length} bytes`);
