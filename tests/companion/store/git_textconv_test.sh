#!/usr/bin/env bash
# The README's lines for version control, run in a throw-away repository:
# git diff of a filing shows the changed route's lines, and a damaged
# ROUTES.BIN still gives a diff.
# git_textconv_test.sh KESP_DB KESP PLAN
set -euo pipefail
kesp_db=$(realpath "$1") kesp=$(realpath "$2") plan=$(realpath "$3")
command -v git >/dev/null || { echo "git is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$(dirname "$kesp_db"):$PATH" GIT_CONFIG_NOSYSTEM=1 HOME=$work
cd "$work"
git init -q .
git config user.email test@example.invalid
git config user.name test
kesp-db sample . 2>/dev/null
# As the README gives them.
printf 'ROUTES.BIN diff=kesp\nroutes.bin diff=kesp\n' >> .gitattributes
git config diff.kesp.textconv 'kesp-db dump --textconv'
git add -A
git commit -qm "the sample database"
cp "$plan" plan.txt
"$kesp" plan.txt >/dev/null 2>&1
git diff ROUTES.BIN > diff.txt
fail() { echo "FAIL: $1"; cat diff.txt; exit 1; }
grep -q '^Binary files' diff.txt && fail "ROUTES.BIN is shown as binary"
for line in '-    ABQ 250' '+    PRF 246' '+    SDYT 238' '-ROUTE LAS-PHX' '+ROUTE PHX-LAS' '+  AIRWAY J42'; do
    grep -qxF -- "$line" diff.txt || fail "no line '$line'"
done
# Only the three pairs the plan files change.
[ "$(grep -c '^@@' diff.txt)" -eq 3 ] || fail "not three hunks"
# A damaged file: what can be read, a comment, and the diff goes on.
head -c 100 ROUTES.BIN > short && mv short ROUTES.BIN
git diff ROUTES.BIN > diff.txt || fail "git diff failed on a damaged ROUTES.BIN"
grep -qxF '+; the file is shorter than the 1352-byte index of ROUTES.BIN: no route can be read' diff.txt ||
    fail "no comment for the damaged file"
echo "git diff shows ROUTES.BIN as routes"
