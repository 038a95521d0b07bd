// The plan grammar's highlighting, as kesp reads a line: separators are
// blanks, tabs, commas and dashes; ROUTE, REPORT, DIRECT and AIRWAY are
// matched as prefixes of the line's first word, in any case; a node line is a
// name, a radial (0 to 359) and text kesp ignores; ';' first makes a comment.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { tags } from "@lezer/highlight";

const separator = /[ \t,\-]/;

function word(stream) {
  const start = stream.pos;
  while (!stream.eol() && !separator.test(stream.peek())) stream.next();
  return stream.string.slice(start, stream.pos);
}

const planParser = {
  name: "kesp",
  startState: () => ({ kind: null, words: 0 }),
  token(stream, state) {
    if (stream.sol()) {
      state.kind = null;
      state.words = 0;
    }
    if (stream.eatWhile(separator)) return null;
    if (state.kind === null) {
      if (stream.peek() === ";") {
        stream.skipToEnd();
        return "comment";
      }
      const rest = stream.string.slice(stream.pos).toUpperCase();
      for (const [keyword, kind] of [["ROUTE", "pair"], ["REPORT", "pair"], ["DIRECT", "direct"], ["AIRWAY", "airway"]])
        if (rest.startsWith(keyword)) {
          stream.pos += keyword.length;
          state.kind = kind;
          return "keyword";
        }
      state.kind = "node";
      word(stream);
      state.words = 1;
      return "variableName";
    }
    const text = word(stream);
    if (text === "") {
      stream.next();
      return null;
    }
    state.words += 1;
    if (state.kind === "pair") return "string";
    if (state.kind === "airway") return state.words === 1 ? "typeName" : "comment";
    if (state.kind === "node" && state.words === 2)
      return /^\d{1,3}$/.test(text) && Number(text) < 360 ? "number" : "invalid";
    return "comment";
  },
};

export const planLanguage = StreamLanguage.define(planParser);

// The colours are the page's (page.css), light or dark.
export const planHighlighting = syntaxHighlighting(
  HighlightStyle.define([
    { tag: tags.keyword, color: "var(--keyword)", fontWeight: "bold" },
    { tag: tags.string, color: "var(--pair)", fontWeight: "bold" },
    { tag: tags.typeName, color: "var(--airway)", fontStyle: "italic" },
    { tag: tags.variableName, color: "var(--text)" },
    { tag: tags.number, color: "var(--number)" },
    { tag: tags.invalid, color: "var(--invalid)", textDecoration: "underline wavy" },
    { tag: tags.comment, color: "var(--comment)", fontStyle: "italic" },
  ])
);
