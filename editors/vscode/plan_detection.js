'use strict';
// What the extension decides without VS Code, so that node can test it:
// which documents are plans, and where the programs are.
const path = require('node:path');
const fs = require('node:fs');

// A blank line or a ';' comment, after the separators kesp skips.
const SKIPPED = /^[ \t,-]*(;|$)/;
const PLAN_START = /^[ \t,-]*(route|report)/i;

// The first significant line of a plan is a ROUTE or REPORT line (kesp
// skips blank lines and comments); a long text is read no further than
// its first 200 lines.
function startsLikePlan(text) {
  const lines = text.split(/\r\n|\r|\n/, 200);
  for (const line of lines) {
    if (!SKIPPED.test(line)) {
      return PLAN_START.test(line);
    }
  }
  return false;
}

// kesp finds NODES.BIN under any mix of letter case.
function holdsNodes(folderNames) {
  return folderNames.some((name) => name.toUpperCase() === 'NODES.BIN');
}

// A .txt document opens as a plan in a folder that holds NODES.BIN, or
// when it starts like one (after comments, which VS Code's first-line rule
// does not skip).
function isPlan(fileName, text, folderNames) {
  if (path.extname(fileName).toLowerCase() !== '.txt') {
    return false;
  }
  return holdsNodes(folderNames) || startsLikePlan(text);
}

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// The program as the system would start it: a name with a folder as it is,
// a bare name looked for in PATH (with the endings of PATHEXT on Windows);
// undefined when there is none.
function findProgram(program, env, platform, exists = isFile) {
  const paths = platform === 'win32' ? path.win32 : path.posix;
  const endings = platform === 'win32'
    ? ['', ...(env.PATHEXT || '.COM;.EXE;.BAT;.CMD').split(';').filter(Boolean)]
    : [''];
  const hasFolder = program.includes('/') || (platform === 'win32' && program.includes('\\'));
  const folders = hasFolder ? [''] : (env.PATH || env.Path || '').split(paths.delimiter).filter(Boolean);
  for (const folder of folders) {
    for (const ending of endings) {
      const candidate = folder ? paths.join(folder, program + ending) : program + ending;
      if (exists(candidate)) {
        return candidate;
      }
    }
  }
  return undefined;
}

// kesp itself: kesp.kespPath when set, else the kesp beside a kesp.path
// that names a folder (as in the Windows ZIP), else kesp on the PATH.
function kespProgram(kespPath, kespDbPath, platform) {
  if (kespPath) {
    return kespPath;
  }
  const paths = platform === 'win32' ? path.win32 : path.posix;
  const name = platform === 'win32' ? 'kesp.exe' : 'kesp';
  const hasFolder = kespDbPath.includes('/') || (platform === 'win32' && kespDbPath.includes('\\'));
  return hasFolder ? paths.join(paths.dirname(kespDbPath), name) : 'kesp';
}

module.exports = { startsLikePlan, holdsNodes, isPlan, findProgram, kespProgram };
