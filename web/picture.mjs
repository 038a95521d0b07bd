// doc/browser.png, the README's picture of kesp.html: the sample database,
// the example plan with a misspelt node and its diagnostic, the map beside
// it; with two more outputs, the same in dark colours and on a phone's
// width (390 px), the map below the editor.
//   node picture.mjs KESP.HTML OUTPUT.png [DARK.png NARROW.png]
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch, openPage } from "../tests/web/browser.mjs";

const [html, output, dark, narrow] = process.argv.slice(2).map((path) => resolve(path));

// The page on the sample, the example plan with SDYT misspelt, its finding
// hovered; in a browser of its own, which has kept nothing of another picture.
async function picture(viewport, scheme, path) {
  const browser = await launch();
  try {
    await take(browser, viewport, scheme, path);
  } finally {
    await browser.close();
  }
}

async function take(browser, viewport, scheme, path) {
  const { page } = await openPage(browser, pathToFileURL(html).href);
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
  await page.setViewport(viewport);
  await page.reload();
  await page.waitForSelector("body[data-ready]", { timeout: 20000 });
  await page.click("#sample");
  await page.waitForFunction(() => window.kesp.database().nodes !== null);
  // The plan's own map first: while the text has an error it stays, dimmed.
  await page.waitForFunction(() => document.querySelector("#map g.route") && !document.getElementById("map").classList.contains("stale"), { timeout: 10000 });
  await page.evaluate(() => {
    const view = window.kesp.view;
    const text = view.state.doc.toString();
    const at = text.indexOf("SDYT 238");
    view.dispatch({ changes: { from: at, to: at + 4, insert: "SDTY" } });
  });
  await page.waitForFunction(() => window.kesp.linted() && document.getElementById("lint-summary").dataset.errors === "1", { timeout: 10000 });
  await page.waitForFunction(() => document.getElementById("map").classList.contains("stale"), { timeout: 10000 });
  const box = await (await page.$(".cm-lintRange-error")).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForSelector(".cm-tooltip-lint .kesp-explain:not(:empty)", { timeout: 5000 });
  await page.screenshot({ path, fullPage: viewport.width < 800 });
  console.log(`wrote ${path}`);
  await page.close();
}

await picture({ width: 1280, height: 760 }, "light", output);
if (dark) await picture({ width: 1280, height: 760 }, "dark", dark);
if (narrow) await picture({ width: 390, height: 844 }, "light", narrow);
