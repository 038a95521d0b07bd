// kesp and kesp-db in the WebAssembly module (src/web/web_entry.cpp), as
// plain functions of bytes: each run is given the database and the plan, and
// gives back its status, what it printed (in the order it printed it) and the
// files as it left them. Plans are bytes: a byte above 127, a CR LF or a
// Ctrl-Z is handed on as it is.

export const planName = "plan.txt";

// Text of bytes, one character a byte (Latin-1), so that every byte comes back as it was.
export function bytesToText(bytes) {
  let text = "";
  for (let at = 0; at < bytes.length; at += 8192)
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  return text;
}

// Bytes of text made by bytesToText; a character above 255 (typed, never read
// from a plan) becomes its UTF-8 bytes, so that nothing typed is lost.
export function textToBytes(text) {
  // Nearly always every character is a byte: one pass, no list of bytes (a
  // long plan took longer to turn into bytes than to lint).
  const quick = new Uint8Array(text.length);
  for (let k = 0; k < text.length; ++k) {
    const code = text.charCodeAt(k);
    if (code > 255) return textToBytesTyped(text);
    quick[k] = code;
  }
  return quick;
}

function textToBytesTyped(text) {
  const bytes = [];
  for (const character of text) {
    const code = character.codePointAt(0);
    if (code < 256) bytes.push(code);
    else for (const byte of new TextEncoder().encode(character)) bytes.push(byte);
  }
  return Uint8Array.from(bytes);
}

export async function makeCore(createModule, wasmBinary) {
  let output = null;
  const module = await createModule({
    wasmBinary,
    onOutput: (stream, view) => output && output(stream, view),
    print: () => {},
    printErr: () => {},
  });

  function withString(text, use) {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(text, pointer, size);
    try {
      return use(pointer);
    } finally {
      module._free(pointer);
    }
  }

  function withBytes(bytes, use) {
    const pointer = module._malloc(Math.max(1, bytes.length));
    module.HEAPU8.set(bytes, pointer);
    try {
      return use(pointer, bytes.length);
    } finally {
      module._free(pointer);
    }
  }

  function result(size) {
    const at = module._kesp_web_result();
    return module.HEAPU8.slice(at, at + size);
  }

  // The module's files become `files` ({name: Uint8Array}), and only those.
  function putFiles(files) {
    module._kesp_web_remove_files();
    for (const [name, bytes] of Object.entries(files))
      if (bytes) withString(name, (namePointer) => withBytes(bytes, (p, n) => module._kesp_web_put_file(namePointer, p, n)));
  }

  // Runs `start` (which gives the status) with `files` put in, keeping what
  // it prints; onChunk(stream, bytes) sees each chunk as it is printed. With
  // onOut, standard output is not kept: onOut(view) sees each chunk in the
  // module's memory, for that call only.
  function printing(files, onChunk, start, onOut = null) {
    putFiles(files);
    const chunks = [];
    output = (stream, view) => {
      if (stream === 1 && onOut) {
        onOut(view);
        return;
      }
      const bytes = view.slice();
      chunks.push({ stream, bytes });
      if (onChunk) onChunk(stream, bytes);
    };
    let status;
    try {
      status = start();
    } finally {
      output = null;
    }
    return { status, chunks };
  }

  function run(words, files, onChunk) {
    return printing(files, onChunk, () => withString(words.join("\n"), (pointer) => module._kesp_web_run(pointer)));
  }

  function file(name) {
    const size = withString(name, (pointer) => module._kesp_web_file(pointer));
    return size < 0 ? null : result(size);
  }

  function answer(pointer) {
    return JSON.parse(module.UTF8ToString(pointer));
  }

  function complete(plan, line, column) {
    return withBytes(plan, (p, n) => answer(module._kesp_web_complete(p, n, line, column)));
  }

  function hover(plan, line, column) {
    return withBytes(plan, (p, n) => answer(module._kesp_web_hover(p, n, line, column)));
  }

  // kesp-db lint --format=json's lines for plan bytes, with the chain fixes of
  // lines first..last (from 1); with onOut, the lines go there (see printing).
  function lint(files, plan, first, last, onOut) {
    return printing(files, null, () =>
      withString(planName, (name) => withBytes(plan, (p, n) => module._kesp_web_lint(name, p, n, first, last))), onOut);
  }

  function interruptAt(operation) {
    module._kesp_web_interrupt_at(operation);
  }

  // Completion and hover read the database loaded by the last files put in (putDatabase).
  return { run, lint, file, putDatabase: putFiles, complete, hover, interruptAt };
}

// What a run printed, as one text of both streams in the order printed (as on a terminal).
export function printed(chunks, stream) {
  const parts = chunks.filter((chunk) => stream === undefined || chunk.stream === stream).map((chunk) => bytesToText(chunk.bytes));
  return parts.join("");
}

function concat(chunks) {
  const size = chunks.reduce((sum, chunk) => sum + chunk.bytes.length, 0);
  const all = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    all.set(chunk.bytes, at);
    at += chunk.bytes.length;
  }
  return all;
}

function databaseFiles(database) {
  return { "NODES.BIN": database.nodes, "ROUTES.BIN": database.routes };
}

function runResult(outcome) {
  return {
    status: outcome.status,
    stdout: concat(outcome.chunks.filter((chunk) => chunk.stream === 1)),
    stderr: concat(outcome.chunks.filter((chunk) => chunk.stream === 2)),
    messages: printed(outcome.chunks),
  };
}

// A reader of lint's lines, chunk by chunk, however they are cut: each
// chunk's whole lines go to onRecords as records, the rest waits for the next.
export function recordReader(onRecords) {
  let pending = "";
  const decoder = new TextDecoder();
  return (bytes) => {
    pending += decoder.decode(bytes, { stream: true });
    const end = pending.lastIndexOf("\n");
    if (end < 0) return;
    // One parse of the chunk's lines as an array: a long plan gives thousands.
    const records = JSON.parse(`[${pending.slice(0, end).replace(/\n/g, ",")}]`);
    pending = pending.slice(end + 1);
    onRecords(records);
  };
}

// The operations of the page, each a function of the database {nodes, routes} and its arguments.
export function makeOperations(core) {
  let databasePut = null;
  const operations = {
    // kesp-db lint --format=json's lines, their bytes handed to onLines a chunk
    // at a time as they are printed (recordReader makes records of them), in
    // the module's memory: each is there for that call only, to be copied.
    // Chain fixes only for lines first..last (from 1; none by default).
    lint(database, plan, onLines, first = 1, last = 0) {
      databasePut = null;
      const outcome = core.lint(databaseFiles(database), plan, first, last, onLines);
      // The lines went to onLines; the result is what the run ended with.
      return {
        status: outcome.status,
        stdout: onLines ? new Uint8Array(0) : concat(outcome.chunks.filter((chunk) => chunk.stream === 1)),
        stderr: concat(outcome.chunks.filter((chunk) => chunk.stream === 2)),
        messages: printed(outcome.chunks.filter((chunk) => chunk.stream === 2)),
      };
    },
    // kesp-db fmt: the plan in the canonical layout (null when it was refused).
    fmt(database, plan) {
      databasePut = null;
      const outcome = core.run(["kesp-db", "fmt", planName], { ...databaseFiles(database), [planName]: plan });
      return { ...runResult(outcome), plan: outcome.status === 0 ? core.file(planName) : null };
    },
    // kesp PLAN: kesp files the plan; the new ROUTES.BIN only when it ended without error.
    file(database, plan) {
      databasePut = null;
      const outcome = core.run(["kesp", planName], { ...databaseFiles(database), [planName]: plan });
      return { ...runResult(outcome), routes: outcome.status === 0 ? core.file("ROUTES.BIN") : null };
    },
    // kesp REPORT PAIR...
    report(database, pairs) {
      databasePut = null;
      return runResult(core.run(["kesp", "REPORT", ...pairs], databaseFiles(database)));
    },
    // kesp-db map -o -, of the plan's routes when a plan is given, else of the stored ones.
    map(database, plan, options = []) {
      databasePut = null;
      const words = ["kesp-db", "map", ...options, ...(plan ? ["--plan", planName] : []), "-o", "-"];
      const files = { ...databaseFiles(database), ...(plan ? { [planName]: plan } : {}) };
      return runResult(core.run(words, files));
    },
    // kesp-db suggest with its words (a pair, then options).
    suggest(database, words) {
      databasePut = null;
      return runResult(core.run(["kesp-db", "suggest", ...words], databaseFiles(database)));
    },
    // kesp-db nodes with its words.
    nodes(database, words) {
      databasePut = null;
      return runResult(core.run(["kesp-db", "nodes", ...words], databaseFiles(database)));
    },
    // kesp-db sample: the synthetic sample database.
    sample() {
      databasePut = null;
      const outcome = core.run(["kesp-db", "sample"], {});
      return { ...runResult(outcome), nodes: core.file("NODES.BIN"), routes: core.file("ROUTES.BIN") };
    },
    // Any run, for the tests: words[0] is kesp or kesp-db.
    run(database, words, files = {}) {
      databasePut = null;
      const outcome = core.run(words, { ...databaseFiles(database), ...files });
      const after = {};
      for (const name of ["NODES.BIN", "ROUTES.BIN", ...Object.keys(files)]) after[name] = core.file(name);
      return { ...runResult(outcome), files: after };
    },
    complete(database, plan, line, column) {
      if (databasePut !== database) core.putDatabase(databaseFiles(database));
      databasePut = database;
      return core.complete(plan, line, column);
    },
    hover(database, plan, line, column) {
      if (databasePut !== database) core.putDatabase(databaseFiles(database));
      databasePut = database;
      return core.hover(plan, line, column);
    },
    interruptAt(database, operation) {
      core.interruptAt(operation);
    },
  };
  return operations;
}
