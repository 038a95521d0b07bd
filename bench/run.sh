#!/usr/bin/env bash
# The benchmark: kesp against floor programs that do only the unavoidable
# work, on synthetic data. Prints a table of ratios; fails nothing.
#   bench/run.sh TOOLS-FOLDER WORK-FOLDER [--quick]
# TOOLS-FOLDER holds kesp, kesp-db, make_workload, bench_runner, floor_plan,
# floor_chain and null.
# WORK-FOLDER should be on the disk file system the users' databases live on,
# not a tmpfs, or the fsync that kesp and the floor both pay goes missing.
set -euo pipefail
tools=$(cd "$1" && pwd)
examples=$(cd "$(dirname "$0")/../examples" && pwd)
work=$2
rounds=21
if [ "${3:-}" = "--quick" ]; then
    rounds=3
fi

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
"$tools/make_workload" "$work"
cd "$work"

# Every pair stored: file the plan once into an empty database, then once
# more, which must come back to the same bytes (so that each measured run
# does the same work).
head -c 1352 /dev/zero > ROUTES.BIN
"$tools/kesp" plan.txt 2>/dev/null
"$tools/kesp" plan.txt 2> diagnostics.txt
cp ROUTES.BIN expected-routes.bin
"$tools/kesp" plan.txt 2>/dev/null
cmp -s ROUTES.BIN expected-routes.bin || { echo "bench: filing the plan again changed ROUTES.BIN" >&2; exit 1; }
# The same plan with CR LF line ends files the same routes.
"$tools/kesp" plan-crlf.txt 2> diagnostics-crlf.txt
cmp -s ROUTES.BIN expected-routes.bin || { echo "bench: the plan with CR LF line ends changed ROUTES.BIN" >&2; exit 1; }
# The long plan files the same routes; its messages are the floor's bytes.
"$tools/kesp" plan-100.txt 2> diagnostics-100.txt
cmp -s ROUTES.BIN expected-routes.bin || { echo "bench: the long plan changed ROUTES.BIN" >&2; exit 1; }
# fmt leaves the plan as it is, so that fmt - writes what cat does.
"$tools/kesp-db" fmt - < plan.txt | cmp -s - plan.txt || { echo "bench: fmt changes plan.txt" >&2; exit 1; }
"$tools/kesp" REPORT $(cat report-args.txt) > report.txt 2>/dev/null
# What lint prints of the long plan (the line and its caret under each of
# its half a million findings), to price its bytes alone: lint does kesp's
# work and writes eight times kesp's bytes.
"$tools/kesp-db" lint plan-100.txt > lint-100.txt
cat > floor-lint.sh <<'FLOOR'
"$1" plan-100.txt && exec /bin/cat lint-100.txt
FLOOR

# The maps of every stored route, written once to be the floor's bytes: the
# SVG, and the HTML page that holds each route's drawing. The same for the
# sample database with the example plan filed, as a user first sees it.
"$tools/kesp-db" map -o map.svg 2>/dev/null
"$tools/kesp-db" map --html -o map.html 2>/dev/null
mkdir sample
(cd sample && "$tools/kesp-db" sample >/dev/null 2>&1 && cp "$examples/plan.txt" plan.txt &&
 "$tools/kesp" plan.txt >/dev/null 2>&1 && "$tools/kesp-db" map -o map.svg 2>/dev/null &&
 "$tools/kesp-db" map --html -o map.html 2>/dev/null)

echo "lines in plan.txt: $(wc -l < plan.txt), warnings: $(grep -c 'out of VOR range' diagnostics.txt)," \
     "route data: $(($(stat -c %s ROUTES.BIN) - 1352)) bytes, lines in plan-100.txt: $(wc -l < plan-100.txt)"
echo "cores: $(nproc), rounds: $rounds"
# kesp-db suggest and a plain Dijkstra, each once a pair in the same loop.
cat > suggest-loop.sh <<'LOOP'
while read -r from to; do "$1" suggest ABQ-ATL --from "$from" --to "$to" || exit 1; done < chain-pairs.txt
LOOP
cat > floor-chain-loop.sh <<'LOOP'
while read -r from to; do "$1" "$from" "$to" || exit 1; done < chain-pairs.txt
LOOP
# Both must find the same chains, or they do not do the same work.
/bin/sh suggest-loop.sh "$tools/kesp-db" | grep '^    ' > suggest-chains.txt
/bin/sh floor-chain-loop.sh "$tools/floor_chain" | grep '^    ' > floor-chains.txt
cmp -s suggest-chains.txt floor-chains.txt || { echo "bench: kesp-db suggest and floor_chain found other chains" >&2; exit 1; }
cat > workloads.txt <<WORKLOADS
full-database plan | $work | $tools/kesp plan.txt | $tools/floor_plan plan.txt diagnostics.txt expected-routes.bin
full-database plan, CR LF line ends | $work | $tools/kesp plan-crlf.txt | $tools/floor_plan plan-crlf.txt diagnostics-crlf.txt expected-routes.bin
CR LF against LF, full-database plan (kesp against kesp) | $work | $tools/kesp plan-crlf.txt | $tools/kesp plan.txt
report of all 650 ordered pairs | $work | $tools/kesp REPORT @report-args.txt | /bin/cat report.txt
plan repeated 100 times | $work | $tools/kesp plan-100.txt | $tools/floor_plan plan-100.txt diagnostics-100.txt expected-routes.bin
plan repeated 100 times (against the tokeniser alone, which writes nothing) | $work | $tools/kesp plan-100.txt | $tools/floor_plan plan-100.txt
CR LF against LF, plan repeated 100 times (kesp against kesp) | $work | $tools/kesp plan-100-crlf.txt | $tools/kesp plan-100.txt
growth, 2 x lines (kesp against kesp) | $work | $tools/kesp plan-100.txt | $tools/kesp plan-50.txt
memory, full plan (against a null C program) | $work | $tools/kesp plan.txt | $tools/null
lint, full-database plan (against kesp filing it) | $work | $tools/kesp-db lint plan.txt | $tools/kesp plan.txt
lint, full-database plan, CR LF line ends (against kesp filing it) | $work | $tools/kesp-db lint plan-crlf.txt | $tools/kesp plan-crlf.txt
lint --format=json, full-database plan (against text lint) | $work | $tools/kesp-db lint --format=json plan.txt | $tools/kesp-db lint plan.txt
lint, plan repeated 100 times (against kesp filing it) | $work | $tools/kesp-db lint plan-100.txt | $tools/kesp plan-100.txt
lint's text of the plan repeated 100 times alone (cat of it, against kesp filing the plan) | $work | /bin/cat lint-100.txt | $tools/kesp plan-100.txt
lint, plan repeated 100 times (against kesp filing it, then cat of lint's text) | $work | $tools/kesp-db lint plan-100.txt | /bin/sh floor-lint.sh $tools/kesp
lint memory, plan repeated 100 times (against a null C program) | $work | $tools/kesp-db lint plan-100.txt | $tools/null
fmt -, full-database plan (kesp-db against cat) | $work | $tools/kesp-db fmt - <plan.txt | /bin/cat plan.txt
fmt -, full-database plan, CR LF line ends (kesp-db against cat) | $work | $tools/kesp-db fmt - <plan-crlf.txt | /bin/cat plan-crlf.txt
fmt --check, full-database plan (kesp-db against cat) | $work | $tools/kesp-db fmt --check plan.txt | /bin/cat plan.txt
fmt --check, full-database plan, CR LF line ends (kesp-db against cat) | $work | $tools/kesp-db fmt --check plan-crlf.txt | /bin/cat plan-crlf.txt
suggest, 325 pairs of 599 nodes (against plain Dijkstra) | $work | /bin/sh suggest-loop.sh $tools/kesp-db | /bin/sh floor-chain-loop.sh $tools/floor_chain
map of every route, SVG (kesp-db against cat) | $work | $tools/kesp-db map -o - | /bin/cat map.svg
map of every route, HTML page (kesp-db against cat) | $work | $tools/kesp-db map --html -o - | /bin/cat map.html
sample map, SVG (kesp-db against cat) | $work/sample | $tools/kesp-db map -o - | /bin/cat map.svg
sample map, HTML page (kesp-db against cat) | $work/sample | $tools/kesp-db map --html -o - | /bin/cat map.html
WORKLOADS
"$tools/bench_runner" "$rounds" workloads.txt
