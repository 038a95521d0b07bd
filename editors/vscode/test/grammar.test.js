'use strict';
// The TextMate grammar as VS Code runs it (vscode-textmate on the Oniguruma
// engine): the scopes of words in the example plan and in a plan of
// awkward lines. Run with: node test/grammar.test.js
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

const root = path.join(__dirname, '..');

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => {
      const file = path.join(root, 'syntaxes', 'kesp.tmLanguage.json');
      return textmate.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
    },
  });
  return registry.loadGrammar('source.kesp');
}

// Each line with its tokens and their innermost scopes ('' for text that
// has none of its own).
function tokenize(grammar, text) {
  let state = textmate.INITIAL;
  return text.split(/\r?\n/).map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    const tokens = result.tokens.map(({ startIndex, endIndex, scopes }) => ({
      startIndex,
      endIndex,
      scope: scopes.length > 1 ? scopes[scopes.length - 1] : '',
    }));
    return { line, tokens };
  });
}

// [start of the line (after its indentation), a word on it, the scope at
// the word's first character].
function checkScopes(lines, cases) {
  const failures = [];
  for (const [start, word, scope] of cases) {
    const found = lines.find(({ line }) => line.trimStart().startsWith(start));
    if (!found) {
      failures.push(`no line starting ${JSON.stringify(start)}`);
      continue;
    }
    const column = found.line.indexOf(word, found.line.length - found.line.trimStart().length);
    const token = found.tokens.find((t) => t.startIndex <= column && column < t.endIndex);
    const got = column >= 0 && token ? token.scope : '(no such word)';
    if (got !== scope) {
      failures.push(`${JSON.stringify(found.line)}: ${word}: expected ${scope || '(none)'}, got ${got || '(none)'}`);
    }
  }
  assert.deepEqual(failures, []);
}

const grammarLoaded = loadGrammar();

test('the example plan', async () => {
  const text = fs.readFileSync(path.join(root, '..', '..', 'examples', 'plan.txt'), 'utf8');
  checkScopes(tokenize(await grammarLoaded, text), [
    ['; Sample flight plan', '; Sample', 'comment.line.semicolon.kesp'],
    ['ROUTE ABQ-PHX', 'ROUTE', 'keyword.control.kesp'],
    ['ROUTE ABQ-PHX', 'ABQ', 'constant.language.airport.kesp'],
    ['ROUTE ABQ-PHX', 'PHX', 'constant.language.airport.kesp'],
    ['DIRECT', 'DIRECT', 'keyword.control.kesp'],
    ['PRF 246', 'PRF', 'variable.other.node.kesp'],
    ['PRF 246', '246', 'constant.numeric.radial.kesp'],
    ['AIRWAY V185', 'AIRWAY', 'keyword.control.kesp'],
    ['AIRWAY V185', 'V185', 'entity.name.type.airway.kesp'],
    ['LZZ 308', '308', 'constant.numeric.radial.kesp'],
    ['REPORT PHX ABQ', 'REPORT', 'keyword.control.kesp'],
    ['REPORT PHX ABQ', 'ABQ', 'constant.language.airport.kesp'],
  ]);
});

test('lower case, separators, prefixes and bad radials', async () => {
  const plan = [
    '  ; a comment that names ROUTE ABQ-ATL',
    'route abq,atl extra',
    '  direct',
    '    abq 90 ignored words',
    '  Airway V12',
    '    tcc 400',
    '    ATL 359',
    '    IAH-360',
    '    SEA,007',
    '    ZUN 090;',
    '    DFW 9a',
    'REPORTATL-ABQ',
    'ROUTE ABQ-XYZ',
  ].join('\r\n');
  checkScopes(tokenize(await grammarLoaded, plan), [
    ['; a comment', '; a comment that names ROUTE', 'comment.line.semicolon.kesp'],
    ['route abq', 'route', 'keyword.control.kesp'],
    ['route abq', 'abq', 'constant.language.airport.kesp'],
    ['route abq', 'atl', 'constant.language.airport.kesp'],
    ['route abq', 'extra', ''],
    ['direct', 'direct', 'keyword.control.kesp'],
    ['abq 90', 'abq', 'variable.other.node.kesp'],
    ['abq 90', '90', 'constant.numeric.radial.kesp'],
    ['abq 90', 'ignored', 'comment.line.ignored.kesp'],
    ['Airway', 'Airway', 'keyword.control.kesp'],
    ['Airway', 'V12', 'entity.name.type.airway.kesp'],
    ['tcc 400', '400', 'invalid.illegal.radial.kesp'],
    ['ATL 359', '359', 'constant.numeric.radial.kesp'],
    ['IAH-360', '360', 'invalid.illegal.radial.kesp'],
    ['SEA,007', '007', 'constant.numeric.radial.kesp'],
    ['ZUN 090;', '090;', 'invalid.illegal.radial.kesp'],
    ['DFW 9a', '9a', 'invalid.illegal.radial.kesp'],
    ['REPORTATL', 'REPORT', 'keyword.control.kesp'],
    ['REPORTATL', 'ATL', 'constant.language.airport.kesp'],
    ['REPORTATL', 'ABQ', 'constant.language.airport.kesp'],
    ['ROUTE ABQ-XYZ', 'XYZ', ''],
  ]);
});
