#!/usr/bin/env bash
# Runs two builds of kesp and kesp-db side by side on a random corpus made by
# make_corpus, and reports every difference: standard output, the error
# stream, the exit status, and every file a command leaves in its folder
# (ROUTES.BIN, a rewritten plan, a map), byte for byte, with its mode.
#
# usage: compare_builds.sh OLD_DIR NEW_DIR [CASES] [SEED]
#
#   OLD_DIR, NEW_DIR  build folders that hold kesp and kesp-db
#   CASES             how many cases (3000)
#   SEED              the seed of the corpus (1); the same seed, the same corpus
#
# Each command of a case runs in a fresh copy of the case's files for each
# build (a command marked `then` in the copy the command above left); see
# make_corpus.cpp for the commands. Environment:
#
#   KESP_MAKE_CORPUS   the corpus maker (NEW_DIR/make_corpus, else OLD_DIR's)
#   KESP_DIFF_JOBS     cases run at once (8)
#   KESP_DIFF_TMP      where the work folder goes (/dev/shm when writable, else
#                      TMPDIR or /tmp)
#   KESP_DIFF_TIMEOUT  seconds one command may take (20)
#   KESP_DIFF_SHOWN    differences shown with their diff; the rest one line each (50)
#   KESP_DIFF_KEEP=1   keep the work folder (the corpus and each differing case)
#
# Status 0 when nothing differs, 1 when something does, 2 on a usage error or
# when a case could not be compared.

set -u
export LC_ALL=C

# One case: both builds, then the comparison; in a worker (see below), which
# runs a batch of cases.

# Both builds run in the same folders, one after the other, since kesp-db
# names its folder in messages; each side's are then moved aside. The fresh
# copies of the case are made by one cp through links to the case's files.
run_side() {
    local side=$1 programs=$2
    local k line stdin full dir
    local -a words fresh=()
    for ((k = 0; k < ${#lines[@]}; k++)); do
        ((k == 0)) || [[ ${lines[k]} != then\ * ]] || continue
        [[ -L $farm/$k ]] || ln -s ../source "$farm/$k" || return 1
        fresh+=("$farm/$k")
    done
    mkdir "$out/run" && cp -RH "${fresh[@]}" "$out/run/" || return 1
    k=0
    for line in "${lines[@]}"; do
        eval "words=($line)"
        dir=$out/run/$k
        if [[ ${words[0]} == 'then' ]]; then
            words=("${words[@]:1}")
            ((k == 0)) || cp -R "$out/run/$((k - 1))" "$dir" || return 1
        fi
        stdin=/dev/null
        if [[ ${words[0]} == stdin=* ]]; then
            stdin=${words[0]#stdin=}
            words=("${words[@]:1}")
        fi
        full=
        if [[ ${words[0]} == stdout=full ]]; then
            full=1
            words=("${words[@]:1}")
        fi
        # By name through PATH, so that both builds see the same argv[0].
        cd "$dir" || return 1
        if [[ -n $full ]]; then
            PATH=$programs:$PATH "${words[@]}" <"$stdin" >/dev/full 2>"$dir.err"
        else
            PATH=$programs:$PATH "${words[@]}" <"$stdin" >"$dir.out" 2>"$dir.err"
        fi
        echo $? >"$dir.status"
        k=$((k + 1))
    done
    cd "$work" && mv "$out/run" "$out/$side"
}

# Sets mode_differences: the files of both sides whose modes differ.
compare_modes() {
    local top mode path
    local -A old_modes=() new_modes=()
    while IFS=$'\t' read -r top mode path; do
        if [[ $top == "$out/old" ]]; then
            old_modes[$path]=$mode
        else
            new_modes[$path]=$mode
        fi
    done < <(find "$out/old" "$out/new" -mindepth 1 -printf '%H\t%M\t%P\n')
    mode_differences=()
    for path in "${!old_modes[@]}"; do
        if [[ -n ${new_modes[$path]-} && ${new_modes[$path]} != "${old_modes[$path]}" ]]; then
            mode_differences+=("$path: ${old_modes[$path]} against ${new_modes[$path]}")
        fi
    done
}

indented() {
    sed -e 's/^/    /'
}

# What differs between two files: a unified diff of text, the first bytes of binary files.
show_file_difference() {
    local old=$1 new=$2
    case ${old##*/} in
    *.BIN | *.bin | *.Bin)
        printf '    %s bytes against %s; the first bytes that differ (offset from 1, old, new in octal):\n' \
            "$(stat -c %s "$old")" "$(stat -c %s "$new")"
        cmp -l "$old" "$new" 2>&1 | head -n 5 | indented
        ;;
    *)
        diff -a -u --label old --label new "$old" "$new" | head -n 12 | indented
        ;;
    esac
}

# One paragraph for each command whose results differ: what differs and a short diff.
describe_case() {
    local k=0 line o n item path
    local -a what files modes
    for line in "${lines[@]}"; do
        o=$out/old/$k
        n=$out/new/$k
        what=()
        if [[ -f $o.out || -f $n.out ]] && ! cmp -s "$o.out" "$n.out"; then
            what+=(stdout)
        fi
        cmp -s "$o.err" "$n.err" || what+=(stderr)
        cmp -s "$o.status" "$n.status" || what+=("status $(<"$o.status") against $(<"$n.status")")
        files=()
        while IFS= read -r path; do
            files+=("$path")
        done < <(diff -r -q "$o" "$n" 2>&1)
        modes=()
        for item in "${mode_differences[@]}"; do
            [[ $item == "$k/"* ]] && modes+=("$item")
        done
        if ((${#what[@]} + ${#files[@]} + ${#modes[@]} > 0)); then
            printf '%s, command %d (%s):' "$name" "$((k + 1))" "$line"
            ((${#what[@]} == 0)) || printf ' %s;' "${what[@]}"
            ((${#files[@]} == 0)) || printf ' files;'
            ((${#modes[@]} == 0)) || printf ' modes;'
            printf '\n'
            for item in "${what[@]}"; do
                case $item in
                stdout) diff -a -u --label old --label new "$o.out" "$n.out" | head -n 12 | indented ;;
                stderr) diff -a -u --label old --label new "$o.err" "$n.err" | head -n 12 | indented ;;
                esac
            done
            for path in "${files[@]}"; do
                printf '    %s\n' "${path//$out\//}"
                if [[ $path =~ ^Files\ (.*)\ and\ (.*)\ differ$ ]]; then
                    show_file_difference "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
                fi
            done
            ((${#modes[@]} == 0)) || printf '    mode of %s\n' "${modes[@]}"
        fi
        k=$((k + 1))
    done
}

compare_case() {
    name=$1
    case=$corpus/$name
    out=$work/runs/$name
    mapfile -t lines <"$case/commands"
    mkdir -p "$out" && ln -sfn "$case/files" "$farm/../source" || return 1
    run_side old "$old_programs" && run_side new "$new_programs" || return 1
    compare_modes
    if ((${#mode_differences[@]} == 0)) && diff -r -q "$out/old" "$out/new" >/dev/null 2>&1; then
        echo "$name ${#lines[@]} 0" >>"$results"
        rm -rf "$out"
        return 0
    fi
    local report=$work/differences/$name
    describe_case >"$report"
    if [[ ! -s $report ]]; then
        {
            echo "$name: the folders differ"
            diff -r -q "$out/old" "$out/new" 2>&1 | head -n 5 | indented
        } >"$report"
    fi
    echo "$name ${#lines[@]} $(grep -c '^case-' "$report")" >>"$results"
    [[ -n $keep ]] || rm -rf "$out"
}

if [[ ${1-} == --worker ]]; then
    shift
    results=$work/results/$BASHPID
    farm=$work/workers/$BASHPID/copies
    mkdir -p "$farm" || exit 1
    # A command that spins is stopped by its CPU time; one that waits, by the
    # batch's timeout below.
    ulimit -t "$timeout_seconds"
    for name in "$@"; do
        compare_case "$name" || echo "compare_builds: could not run $name" >&2
    done
    exit 0
fi

usage() {
    echo "usage: compare_builds.sh OLD_DIR NEW_DIR [CASES] [SEED]" >&2
    exit 2
}

(($# >= 2 && $# <= 4)) || usage
cases=${3:-3000}
seed=${4:-1}
[[ $cases =~ ^[0-9]+$ && $cases -gt 0 && $seed =~ ^[0-9]+$ ]] || usage
for dir in "$1" "$2"; do
    for program in kesp kesp-db; do
        if [[ ! -x $dir/$program ]]; then
            echo "compare_builds: no $program in $dir: build it there first (cmake --build $dir)" >&2
            exit 2
        fi
    done
done
old_programs=$(cd "$1" && pwd)
new_programs=$(cd "$2" && pwd)
make_corpus=${KESP_MAKE_CORPUS:-}
if [[ -z $make_corpus ]]; then
    for candidate in "$new_programs/make_corpus" "$old_programs/make_corpus"; do
        [[ -x $candidate ]] && make_corpus=$candidate && break
    done
fi
if [[ -z $make_corpus || ! -x $make_corpus ]]; then
    echo "compare_builds: no make_corpus in $2 or $1: build it with the tests (cmake --build $2 --target make_corpus)" >&2
    exit 2
fi
jobs=${KESP_DIFF_JOBS:-8}
timeout_seconds=${KESP_DIFF_TIMEOUT:-20}
shown=${KESP_DIFF_SHOWN:-50}
keep=${KESP_DIFF_KEEP:-}
[[ $keep == 0 ]] && keep=
tmp=${KESP_DIFF_TMP:-}
if [[ -z $tmp ]]; then
    tmp=${TMPDIR:-/tmp}
    [[ -d /dev/shm && -w /dev/shm ]] && tmp=/dev/shm
fi
work=$(mktemp -d "$tmp/kesp-compare.XXXXXX") && work=$(cd "$work" && pwd) || exit 2
[[ -n $keep ]] || trap 'rm -rf "$work"' EXIT
corpus=$work/corpus
mkdir -p "$work/runs" "$work/results" "$work/differences" "$work/workers"

started=$SECONDS
if ! "$make_corpus" "$corpus" "$cases" "$seed"; then
    echo "compare_builds: $make_corpus failed" >&2
    exit 2
fi
export old_programs new_programs corpus work timeout_seconds keep
# Batches of cases, small enough that every job has work to the end.
batch=$((cases / (jobs * 4)))
((batch < 1)) && batch=1
((batch > 25)) && batch=25
(cd "$corpus" && printf '%s\n' case-*) |
    xargs -P "$jobs" -n "$batch" timeout -k 5 "$((batch * timeout_seconds + 60))" bash "${BASH_SOURCE[0]}" --worker

compared=0
commands=0
differing=0
if compgen -G "$work/results/*" >/dev/null; then
    read -r compared commands differing < <(cat "$work/results"/* | awk '{ c++; n += $2; d += $3 } END { print c, n, d }')
fi
if compgen -G "$work/differences/*" >/dev/null; then
    cat "$work/differences"/* | awk -v shown="$shown" '
        /^case-/ { n++ }
        n <= shown || /^case-/ { print }
        END { if (n > shown) print "(" n - shown " more differences shown without their diff)" }'
fi
differing_cases=$(find "$work/differences" -type f | wc -l)
echo "compare_builds: $compared cases, $commands commands run on both builds;" \
    "$differing commands in $differing_cases cases differ; $((SECONDS - started)) s" \
    "(seed $seed; old $old_programs, new $new_programs)"
[[ -n $keep ]] && echo "compare_builds: the work folder is kept in $work"
if ((compared != cases)); then
    echo "compare_builds: $((cases - compared)) of $cases cases could not be compared" >&2
    exit 2
fi
((differing == 0))
