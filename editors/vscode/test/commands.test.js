'use strict';
// The commands "File this plan" and "Show the map" of the extension, run
// under node with a stand-in for VS Code's API and for kesp and kesp-db
// (scripts that note the folder they run in and their arguments): both work
// on the database beside the plan, else on the kesp.database setting's.
// Run with: node test/commands.test.js
const assert = require('node:assert/strict');
const fs = require('node:fs');
const Module = require('node:module');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const settings = {};
const told = [];
const shown = [];
const commands = new Map();
const window = {
  activeTextEditor: undefined,
  createOutputChannel: () => ({ clear() {}, append() {}, appendLine() {}, show() {}, dispose() {} }),
  showInformationMessage: (message) => told.push(message) && Promise.resolve(undefined),
  showErrorMessage: (message) => told.push(message) && Promise.resolve(undefined),
  createWebviewPanel: (id, title) => {
    const panel = { title, webview: { html: '' } };
    shown.push(panel);
    return panel;
  },
};
const vscode = {
  window,
  ViewColumn: { Beside: -2 },
  commands: {
    registerCommand: (name, run) => commands.set(name, run) && { dispose() {} },
    executeCommand: () => Promise.resolve(undefined),
  },
  languages: { setTextDocumentLanguage: () => Promise.resolve(undefined) },
  workspace: {
    textDocuments: [],
    getConfiguration: () => ({ get: (name, fallback) => (name in settings ? settings[name] : fallback) }),
    onDidOpenTextDocument: () => ({ dispose() {} }),
    onDidChangeConfiguration: () => ({ dispose() {} }),
  },
};
const languageClient = { LanguageClient: class {}, TransportKind: { stdio: 0 } };
const load = Module._load;
Module._load = function (request, ...rest) {
  if (request === 'vscode') {
    return vscode;
  }
  if (request === 'vscode-languageclient/node') {
    return languageClient;
  }
  return load.call(this, request, ...rest);
};
const extension = require('../extension');
extension.activate({ subscriptions: [] });

// A program that notes where it ran and with what, then prints a page.
function standIn(file) {
  fs.writeFileSync(file, '#!/bin/sh\npwd > "$0.ran"\nprintf "%s\\n" "$@" >> "$0.ran"\necho "<html></html>"\n');
  fs.chmodSync(file, 0o755);
  return file;
}

function ran(program) {
  const lines = fs.readFileSync(`${program}.ran`, 'utf8').trimEnd().split('\n');
  fs.rmSync(`${program}.ran`);
  return { folder: lines[0], args: lines.slice(1) };
}

test('File this plan and Show the map use the same database folder', async () => {
  const top = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'kesp-commands-')));
  const database = path.join(top, 'database');
  const plans = path.join(top, 'plans');
  const beside = path.join(top, 'beside');
  for (const folder of [database, plans, beside]) {
    fs.mkdirSync(folder);
  }
  fs.writeFileSync(path.join(beside, 'nodes.bin'), '');
  const kesp = standIn(path.join(top, 'kesp'));
  const kespDb = standIn(path.join(top, 'kesp-db'));
  settings.kespPath = kesp;
  settings.path = kespDb;

  // the plan's folder, the kesp.database setting: the folder both run in,
  // and the plan as kesp is given it
  const cases = [
    [plans, database, database, path.join(plans, 'plan.txt')],
    [plans, '', plans, 'plan.txt'],
    [beside, database, beside, 'plan.txt'],
  ];
  for (const [folder, setting, expected, argument] of cases) {
    const plan = path.join(folder, 'plan.txt');
    fs.writeFileSync(plan, 'ROUTE ABQ-PHX\n');
    settings.database = setting;
    window.activeTextEditor = {
      document: { languageId: 'kesp', uri: { scheme: 'file', fsPath: plan }, isDirty: false },
    };
    const what = `${path.basename(folder)}, database "${setting}"`;
    told.length = 0;
    await commands.get('kesp.filePlan')();
    assert.deepEqual(ran(kesp), { folder: expected, args: [argument] }, `filed: ${what}`);
    assert.deepEqual(told, [`kesp filed plan.txt into ${path.join(expected, 'ROUTES.BIN')}.`], what);
    await commands.get('kesp.showMap')();
    assert.deepEqual(ran(kespDb), { folder: expected, args: ['-C', expected, 'map', '--html', '-o', '-'] },
      `map: ${what}`);
    assert.equal(shown.pop().webview.html, '<html></html>\n', what);
  }
  fs.rmSync(top, { recursive: true });
});
