'use strict';
// The extension's own decisions, run under node without VS Code: which
// documents open as plans, and where kesp-db and kesp are found.
// Run with: node test/detection.test.js
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { isPlan, findProgram, kespProgram } = require('../plan_detection');

test('documents that open as plans', () => {
  // file name, text, the names in its folder, a plan?
  const cases = [
    ['route.txt', 'ROUTE ABQ-ATL\n  DIRECT\n    ABQ 90\n', [], true],
    ['commented.txt', '; my plan\r\n\r\n ,- ;another comment\r\n  report phx-las\r\n', [], true],
    ['prefix.txt', 'ROUTEABQ ATL', [], true],
    ['notes.txt', 'Things to pack\nroute 66 map\n', [], false],
    ['comment-only.txt', '; ROUTE ABQ-ATL\n', [], false],
    ['empty.txt', '', [], false],
    ['late.txt', ';\n'.repeat(200) + 'ROUTE ABQ-ATL\n', [], false],
    ['beside.txt', 'Things to pack\n', ['ROUTES.BIN', 'NODES.BIN'], true],
    ['lower.TXT', '', ['nodes.bin'], true],
    ['routes-only.txt', 'Things to pack\n', ['ROUTES.BIN'], false],
    ['plan.md', 'ROUTE ABQ-ATL\n', ['NODES.BIN'], false],
  ];
  for (const [name, text, folder, expected] of cases) {
    assert.equal(isPlan(`/plans/${name}`, text, folder), expected, name);
  }
});

test('programs on the PATH, and kesp beside kesp-db', () => {
  const files = new Set(['/opt/kesp/bin/kesp-db', 'C:\\kesp\\kesp-db.EXE', '/home/me/kesp-db']);
  const exists = (file) => files.has(file);
  // program, environment, platform, found
  const cases = [
    ['kesp-db', { PATH: '/usr/bin:/opt/kesp/bin' }, 'linux', '/opt/kesp/bin/kesp-db'],
    ['kesp-db', { PATH: '/usr/bin' }, 'linux', undefined],
    ['kesp-db', {}, 'linux', undefined],
    ['/home/me/kesp-db', { PATH: '' }, 'linux', '/home/me/kesp-db'],
    ['/home/me/kesp', { PATH: '/home/me' }, 'linux', undefined],
    ['kesp-db', { Path: 'C:\\Windows;C:\\kesp', PATHEXT: '.COM;.EXE' }, 'win32', 'C:\\kesp\\kesp-db.EXE'],
    ['C:\\kesp\\kesp-db', { PATHEXT: '.EXE' }, 'win32', 'C:\\kesp\\kesp-db.EXE'],
  ];
  for (const [program, env, platform, expected] of cases) {
    assert.equal(findProgram(program, env, platform, exists), expected, `${program} on ${platform}`);
  }
  assert.equal(kespProgram('', 'kesp-db', 'linux'), 'kesp');
  assert.equal(kespProgram('', '/opt/kesp/bin/kesp-db', 'linux'), '/opt/kesp/bin/kesp');
  assert.equal(kespProgram('', 'C:\\kesp\\kesp-db.exe', 'win32'), 'C:\\kesp\\kesp.exe');
  assert.equal(kespProgram('/usr/local/bin/kesp', '/opt/kesp/bin/kesp-db', 'linux'), '/usr/local/bin/kesp');
});
