#!/bin/bash
# What only a run shows of the finding kinds (that every code kesp and
# kesp-db give is a kind of the table, the compiler checks): each kind's
# explanation in lint --explain (the fault, a plan that shows it, which lint
# finds on the sample database, and the fix) and in kesp-db.1, and an unknown
# code is a usage error naming the closest one.
# usage: explain_codes_test.sh SOURCE_DIR KESP_DB
set -u
src=$1 kesp_db=$2
failed=0
# The codes of the table's rows.
codes=$(grep -oE '^ *\{FindingKind::[a-z0-9_]+, "[a-z0-9-]+"' "$src/src/diagnostics/finding_kinds.h" | grep -oE '"[a-z0-9-]+"' | tr -d '"')
[ "$(echo "$codes" | wc -l)" -ge 30 ] || { echo "only $(echo "$codes" | wc -l) codes found in the table"; exit 1; }
cd "$(mktemp -d)" || exit 1
"$kesp_db" sample 2>/dev/null || { echo "kesp-db sample failed"; exit 1; }
for code in $codes; do
    out=$("$kesp_db" lint --explain "$code" 2>&1)
    case $out in
        "$code: "?*"Fix: "?*) ;;
        *) echo "lint --explain $code: $out"; failed=1 ;;
    esac
    # Its example plan, where it is one as written, shows the code on the sample database.
    example=$(printf '%s\n' "$out" | sed -n '/^For example:$/,/^Fix: /p' | sed -n 's/^    //p')
    if [ -n "$example" ] && ! printf '%s\n' "$example" | grep -q '('; then
        printf '%s\n' "$example" > example.txt
        "$kesp_db" lint --color=never example.txt | grep -qF "[$code]" ||
            { echo "lint --explain $code: its example does not show it:"; cat example.txt; failed=1; }
    fi
    grep -qF ".B ${code//-/\\-}" "$src/doc/kesp-db.1" || { echo "kesp-db.1 does not list $code"; failed=1; }
done
out=$("$kesp_db" lint --explain unknwn-node 2>&1)
status=$?
expected="kesp-db: no finding has the code unknwn-node; did you mean unknown-node?
kesp-db: try 'kesp-db lint --help' for more information"
[ $status = 2 ] && [ "$out" = "$expected" ] || { echo "unknown code: status $status, $out"; failed=1; }
exit $failed
