#!/usr/bin/env bash
# kesp-db git-setup in a throw-away repository: git merge of two branches
# that file different pairs merges ROUTES.BIN with no conflict and both
# routes in it; two branches that change one pair give a conflict and its
# markers file, which kesp-db file files back; git diff of a changed node is
# a line; the setup runs again without change, and --global writes the
# user's files (HOME is a temporary folder).
# git_merge_test.sh KESP_DB PLAN
set -euo pipefail
kesp_db=$(realpath "$1") plan=$(realpath "$2")
command -v git >/dev/null || { echo "git is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GIT_CONFIG_NOSYSTEM=1 HOME=$work/home XDG_CONFIG_HOME=
mkdir "$work/home" "$work/repo"
cd "$work/repo"
fail() { echo "FAIL: $1"; [ -f ../log ] && cat ../log; exit 1; }
git init -q -b main .
git config user.email test@example.invalid
git config user.name test
"$kesp_db" sample . 2>/dev/null
# kesp-db is not on git's PATH here: the commands name it whole.
"$kesp_db" git-setup 2> ../log
grep -q "is not on the PATH" ../log || fail "no word that kesp-db is named by its full path"
[ "$(git config merge.kesp.driver)" = "'$kesp_db' merge %O %A %B -o %A --name %P" ] || fail "driver: $(git config merge.kesp.driver)"
"$kesp_db" git-setup 2> ../log
grep -q "set up already; nothing changed" ../log || fail "a second git-setup changed something"
[ "$(grep -c ROUTES.BIN .gitattributes)" -eq 1 ] || fail "the attributes were written twice"
git add -A && git commit -qm "the sample database"

# Three plans of the example: one pair each.
awk '/^ROUTE ABQ-PHX/,/^$/' "$plan" > abq-phx.txt
awk '/^ROUTE PHX-LAS/,/^$/' "$plan" > phx-las.txt
awk '/^ROUTE LAX-SFO/,/^$/' "$plan" > lax-sfo.txt
sed 's/SDYT 238/SDYT 240/' abq-phx.txt > abq-phx-other.txt
[ -s abq-phx.txt ] && [ -s phx-las.txt ] || fail "the example plan lost its routes"

git checkout -qb one
"$kesp_db" file abq-phx.txt >/dev/null 2>&1
git commit -qam "ABQ-PHX"
git checkout -q main
git checkout -qb two
"$kesp_db" file phx-las.txt >/dev/null 2>&1
git commit -qam "PHX-LAS"
git merge -q --no-edit one > ../log 2>&1 || fail "git merge of different pairs failed"
"$kesp_db" dump > dump.txt
grep -qx "ROUTE ABQ-PHX" dump.txt || fail "ABQ-PHX of one is not in the merge"
grep -qx "ROUTE PHX-LAS" dump.txt || fail "PHX-LAS of two is not in the merge"
grep -qx "    SDYT 238" dump.txt || fail "the merged ABQ-PHX is not one's"
git status --porcelain --untracked-files=no > ../log; [ ! -s ../log ] || fail "the merge left changes"

# One pair changed on both branches: a conflict, ours kept, both in the markers file.
git checkout -q main
git checkout -qb three
"$kesp_db" file abq-phx-other.txt >/dev/null 2>&1
git commit -qam "ABQ-PHX otherwise"
git checkout -q one
if git merge -q --no-edit three > ../log 2>&1; then fail "a pair changed on both sides merged without a conflict"; fi
[ -f ROUTES.BIN.merge.txt ] || fail "no ROUTES.BIN.merge.txt"
grep -qx "<<<<<<< ours ABQ-PHX" ROUTES.BIN.merge.txt || fail "no conflict marker for ABQ-PHX"
grep -qx "    SDYT 238" ROUTES.BIN.merge.txt && grep -qx "    SDYT 240" ROUTES.BIN.merge.txt ||
    fail "the markers file lacks a side"
"$kesp_db" dump > dump.txt; grep -qx "    SDYT 238" dump.txt || fail "ROUTES.BIN does not hold ours"
"$kesp_db" lint --format=json ROUTES.BIN.merge.txt > lint.txt || true
[ "$(grep -c '"code":"merge-conflict"' lint.txt)" -eq 1 ] || fail "lint does not find the one conflict"
# Keep theirs and file it: the pair is theirs.
awk '/^<<<<<<< /{skip=1} /^=======$/{skip=0; next} /^>>>>>>> /{next} !skip' ROUTES.BIN.merge.txt > resolved.txt
"$kesp_db" file resolved.txt >/dev/null 2>&1 || fail "the resolution does not file"
"$kesp_db" dump > dump.txt; grep -qx "    SDYT 240" dump.txt || fail "the resolution is not theirs"
git add ROUTES.BIN && git commit -qm "merged three" && rm ROUTES.BIN.merge.txt

# A changed node is one line of git diff.
"$kesp_db" nodes --textconv NODES.BIN > nodes.txt; grep -q '^PRF ' nodes.txt || fail "nodes --textconv lists no PRF"
python3 - <<'PY'
import struct
data = bytearray(open("NODES.BIN", "rb").read())
for at in range(0, len(data) - 12, 13):
    if data[at:at + 5].rstrip(b"\0") == b"PRF":
        data[at + 11:at + 13] = struct.pack("<H", 400)
open("NODES.BIN", "wb").write(data)
PY
git diff NODES.BIN > ../log
[ "$(grep -c '^-PRF ' ../log)" -eq 1 ] && [ "$(grep -c '^+PRF .* 400 ' ../log)" -eq 1 ] || fail "the changed node is not one line"
git checkout -q NODES.BIN
# The hunk header of a changed route names it.
"$kesp_db" file lax-sfo.txt >/dev/null 2>&1
git diff ROUTES.BIN > ../log
grep -qE "^@@ .* @@ (ROUTE|; Clearance data for) LAX-SFO$" ../log || fail "no hunk header naming LAX-SFO"

# --global: the user's configuration and attributes file, not the repository's.
PATH="$(dirname "$kesp_db"):$PATH" "$kesp_db" git-setup --global 2> ../log
[ "$(git config --global merge.kesp.driver)" = "kesp-db merge %O %A %B -o %A --name %P" ] ||
    fail "global driver: $(git config --global merge.kesp.driver)"
grep -qx "ROUTES.BIN diff=kesp merge=kesp" "$HOME/.config/git/attributes" || fail "no global attributes"
echo "git merges and diffs the data files"
