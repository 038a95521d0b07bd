'use strict';
// Runs the plan language server, `<kesp.path> lsp`, for the open kesp plans
// (again when kesp.path changes, or on "Restart the server"); opens as plans
// the .txt files that are; files a plan with kesp and shows the map, both in
// the plan's folder or the kesp.database setting's.
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const detection = require('./plan_detection');

let client;
let output;
// The server is started for the first plan opened (the extension also wakes
// for plain text, which may be no plan), and tried once until a restart.
let tried = false;

function settings() {
  return vscode.workspace.getConfiguration('kesp');
}

function openSetting(name) {
  return vscode.commands.executeCommand('workbench.action.openSettings', name);
}

// The program a setting names, found; undefined after telling the user
// which setting to change.
function program(name, setting, what) {
  const found = detection.findProgram(name, process.env, process.platform);
  if (!found) {
    const where = /[\\/]/.test(name) ? '' : ' on the PATH';
    vscode.window
      .showErrorMessage(`kesp: ${name} not found${where}, so ${what}. Install kesp, or set ${setting} to the program.`,
        `Open the ${setting} setting`)
      .then((choice) => choice && openSetting(setting));
  }
  return found;
}

function kespDbName() {
  return settings().get('path') || 'kesp-db';
}

async function startClient() {
  const command = program(kespDbName(), 'kesp.path', 'plans are not checked as you type');
  if (!command) {
    return;
  }
  const server = { command, args: ['lsp'], transport: TransportKind.stdio };
  client = new LanguageClient('kesp', 'kesp', server, {
    documentSelector: [{ language: 'kesp' }],
    initializationOptions: { database: settings().get('database', '') },
    synchronize: { configurationSection: 'kesp' },
  });
  try {
    await client.start();
  } catch (error) {
    vscode.window.showErrorMessage(`kesp: ${command} lsp did not start: ${error.message}`);
  }
}

async function stopClient() {
  if (client) {
    const stopping = client;
    client = undefined;
    await stopping.stop().catch(() => undefined);
  }
}

async function restartClient() {
  await stopClient();
  tried = true;
  await startClient();
}

function startForPlan(document) {
  if (document.languageId === 'kesp' && !tried) {
    tried = true;
    startClient();
  }
}

// A .txt document VS Code opened as plain text that is a plan becomes one,
// once: set back to plain text by the user, it stays so.
const switched = new Set();

async function detectPlan(document) {
  if (document.languageId !== 'plaintext' || document.uri.scheme !== 'file') {
    return;
  }
  const key = document.uri.toString();
  if (switched.has(key)) {
    return;
  }
  let names = [];
  try {
    names = await fs.promises.readdir(path.dirname(document.uri.fsPath));
  } catch {
    // A folder that cannot be read holds no database.
  }
  if (detection.isPlan(document.uri.fsPath, document.getText(), names)) {
    switched.add(key);
    await vscode.languages.setTextDocumentLanguage(document, 'kesp');
  }
}

function run(command, args, folder) {
  return new Promise((resolve) => {
    childProcess.execFile(command, args, { cwd: folder, maxBuffer: 64 * 1024 * 1024 }, (error, stdout, stderr) => {
      const status = error ? (typeof error.code === 'number' ? error.code : -1) : 0;
      resolve({ status, stdout, stderr, error });
    });
  });
}

// The plan of the active editor, saved; undefined after telling the user.
async function activePlan() {
  const editor = vscode.window.activeTextEditor;
  const document = editor && editor.document;
  if (!document || document.languageId !== 'kesp' || document.uri.scheme !== 'file') {
    vscode.window.showErrorMessage('kesp: open a plan file first.');
    return undefined;
  }
  if (document.isDirty && !(await document.save())) {
    vscode.window.showErrorMessage(`kesp: ${path.basename(document.uri.fsPath)} is not saved, so it is not filed.`);
    return undefined;
  }
  return document.uri.fsPath;
}

async function filePlan() {
  const plan = await activePlan();
  if (!plan) {
    return;
  }
  const kesp = program(detection.kespProgram(settings().get('kespPath'), kespDbName(), process.platform),
    'kesp.kespPath', 'the plan is not filed');
  if (!kesp) {
    return;
  }
  // kesp files into the ROUTES.BIN of the folder it runs in: the map's.
  const folder = databaseFolder(plan);
  const name = path.basename(plan);
  const argument = folder === path.dirname(plan) ? name : plan;
  const result = await run(kesp, [argument], folder);
  output.clear();
  output.appendLine(`${kesp} ${argument}   (in ${folder})`);
  output.append(result.stdout);
  output.append(result.stderr);
  if (result.error && result.status === -1) {
    output.appendLine(result.error.message);
  }
  output.appendLine(`status ${result.status}`);
  output.show(true);
  if (result.status === 0) {
    vscode.window.showInformationMessage(`kesp filed ${name} into ${path.join(folder, 'ROUTES.BIN')}.`);
  } else {
    vscode.window.showErrorMessage(`kesp: ${name} not filed (status ${result.status}); kesp's output says why.`);
  }
}

// The folder of the database, for filing and for the map: the plan's when
// it holds NODES.BIN, else the kesp.database setting's.
function databaseFolder(plan) {
  const folder = path.dirname(plan);
  let names = [];
  try {
    names = fs.readdirSync(folder);
  } catch {
    // as a folder without a database
  }
  return detection.holdsNodes(names) || !settings().get('database') ? folder : settings().get('database');
}

async function showMap() {
  const plan = await activePlan();
  if (!plan) {
    return;
  }
  const kespDb = program(kespDbName(), 'kesp.path', 'there is no map');
  if (!kespDb) {
    return;
  }
  const folder = databaseFolder(plan);
  const result = await run(kespDb, ['-C', folder, 'map', '--html', '-o', '-'], folder);
  if (result.status !== 0) {
    output.clear();
    output.append(result.stderr || (result.error && result.error.message) || '');
    output.show(true);
    vscode.window.showErrorMessage(`kesp: no map of ${folder} (status ${result.status}); kesp-db's output says why.`);
    return;
  }
  const panel = vscode.window.createWebviewPanel('kespMap', `Map of ${path.basename(folder)}`,
    vscode.ViewColumn.Beside, { enableScripts: true });
  panel.webview.html = result.stdout;
}

function activate(context) {
  output = vscode.window.createOutputChannel('kesp');
  context.subscriptions.push(
    output,
    vscode.commands.registerCommand('kesp.filePlan', filePlan),
    vscode.commands.registerCommand('kesp.showMap', showMap),
    vscode.commands.registerCommand('kesp.restartServer', restartClient),
    vscode.workspace.onDidOpenTextDocument((document) => {
      startForPlan(document);
      detectPlan(document);
    }),
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (event.affectsConfiguration('kesp.path') && (client || tried)) {
        await restartClient();
      }
    }),
  );
  for (const document of vscode.workspace.textDocuments) {
    startForPlan(document);
    detectPlan(document);
  }
}

module.exports = { activate, deactivate: stopClient };
