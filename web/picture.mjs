// doc/browser.png, the README's picture of kesp.html: the sample database,
// the example plan with a misspelt node and its diagnostic, the map beside it.
//   node picture.mjs KESP.HTML OUTPUT.png
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launch, openPage } from "../tests/web/browser.mjs";

const [html, output] = process.argv.slice(2).map((path) => resolve(path));
const browser = await launch();
try {
  const { page } = await openPage(browser, pathToFileURL(html).href);
  await page.setViewport({ width: 1280, height: 760 });
  await page.click("#sample");
  await page.waitForFunction(() => window.kesp.database().nodes !== null);
  await page.evaluate(() => {
    const view = window.kesp.view;
    const text = view.state.doc.toString();
    const at = text.indexOf("SDYT 238");
    view.dispatch({ changes: { from: at, to: at + 4, insert: "SDTY" } });
  });
  await page.waitForFunction(() => document.getElementById("lint-summary").dataset.errors === "1", { timeout: 10000 });
  await page.waitForSelector("#map svg", { timeout: 10000 });
  const box = await (await page.$(".cm-lintRange-error")).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForSelector(".cm-tooltip-lint", { timeout: 5000 });
  await page.screenshot({ path: output });
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
}
