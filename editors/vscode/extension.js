'use strict';
// Runs the plan language server, `<kesp.path> lsp`, for the open kesp plans,
// and starts it again when kesp.path changes.
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function startClient() {
  const settings = vscode.workspace.getConfiguration('kesp');
  const server = { command: settings.get('path', 'kesp-db'), args: ['lsp'], transport: TransportKind.stdio };
  client = new LanguageClient('kesp', 'kesp', server, {
    documentSelector: [{ language: 'kesp' }],
    initializationOptions: { database: settings.get('database', '') },
    synchronize: { configurationSection: 'kesp' },
  });
  return client.start();
}

async function stopClient() {
  if (client) {
    const stopping = client;
    client = undefined;
    await stopping.stop();
  }
}

function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (event.affectsConfiguration('kesp.path')) {
        await stopClient();
        await startClient();
      }
    }),
  );
  return startClient();
}

module.exports = { activate, deactivate: stopClient };
