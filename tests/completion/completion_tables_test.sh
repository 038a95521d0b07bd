#!/usr/bin/env bash
# What each shell's completion offers, against what kesp-db says it takes:
# after "kesp-db " the commands of kesp-db help, after "kesp-db -" the options
# of kesp-db --help, after "kesp-db COMMAND -" those of kesp-db COMMAND --help
# (with -h and --help), each also as kesp-db completion --list gives it, which
# must agree with the help on which options take a value. After "kesp " and
# "kesp-db lint " only plans: no file that kesp takes for NODES.BIN or
# ROUTES.BIN, in any case. After "lint --explain " the codes of kesp-db.1.
# A shell that is not installed is left out.
#   completion_tables_test.sh COMPLETION_FOLDER KESP_DB
set -u
completion_folder=$(cd "$1" && pwd)
kesp_db=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
failures=0

# The words on standard input, one a line, as one sorted line.
sorted() { LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//'; }

same() {
    if [[ $2 != "$3" ]]; then
        printf 'FAIL  %s\n  expected: [%s]\n  got:      [%s]\n' "$1" "$2" "$3"
        ((failures++))
    fi
}

# The options a help text names, one a line, NAME:value for one that takes a
# value: every option of the usage lines, and the first word of each option
# line ("  --near NAME   ...").
help_options() {
    "$kesp_db" "$@" | awk '
        function take(text,    word, rest) {
            while (match(text, /(^|[ [|])--?[A-Za-z][A-Za-z-]*/)) {
                word = substr(text, RSTART, RLENGTH)
                sub(/^[ [|]/, "", word)
                rest = substr(text, RSTART + RLENGTH)
                print word (rest ~ /^(=| [A-Z])/ ? ":value" : "")
                text = rest
            }
        }
        NR == 1 { usage = 1 }
        usage && /^$/ { usage = 0 }
        usage { take($0); next }
        /^  -/ { take($1 (substr($0, length($1) + 3) ~ /^ ?[A-Z]/ ? " X" : "")) }'
}

# The options of one line of kesp-db completion --list, as help_options gives them.
list_options() {
    "$kesp_db" completion --list |
        awk -v name="$1" '$1 == name { for (i = 3; i <= NF; i++) { sub(/:.*/, ":value", $i); print $i } }'
}

help_commands=$("$kesp_db" help | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }' | sorted)
list_commands=$("$kesp_db" completion --list | awk 'NR > 1 { print $1 }' | sorted)
[[ $help_commands == *nodes* ]] || { echo "FAIL  no commands read from kesp-db help: [$help_commands]"; exit 1; }
same "kesp-db completion --list: the commands of kesp-db help" "$help_commands" "$list_commands"

# What help says, and what the completion is to offer.
declare -A expected
expected["kesp-db "]=$help_commands
expected["kesp-db -"]=$({ help_options --help; printf '%s\n' -h; } | sed 's/:value$//' | sorted)
same "kesp-db completion --list: the options of kesp-db --help" \
    "$({ help_options --help; printf '%s\n' -h; } | sorted)" "$(list_options kesp-db | sorted)"
lines=("kesp-db " "kesp-db -")
for command in $help_commands; do
    help=$({ help_options "$command" --help; printf '%s\n' -h --help; } | sorted)
    same "kesp-db completion --list: the options of kesp-db $command --help" "$help" "$(list_options "$command" | sorted)"
    expected["kesp-db $command -"]=$(tr ' ' '\n' <<<"$help" | sed 's/:value$//' | sorted)
    lines+=("kesp-db $command -")
done

# Plans, beside files that kesp's name rules take for the data files.
mkdir "$folder/names" "$folder/offers"
cd "$folder/names" || exit 1
mkdir plans routes.bin.d nodes.BIN
: >NODES.BIN
: >Routes.Bin
: >plans/routes.bin
: >plan.txt
: >nodes.bin.txt
expected["kesp "]="REPORT nodes.BIN nodes.bin.txt plan.txt plans routes.bin.d"
expected["kesp-db lint "]="nodes.BIN nodes.bin.txt plan.txt plans routes.bin.d"
expected["kesp-db fmt plan.txt "]="nodes.BIN nodes.bin.txt plan.txt plans routes.bin.d"
expected["kesp plans/"]=""
expected["kesp-db map -o "]="NODES.BIN Routes.Bin nodes.BIN nodes.bin.txt plan.txt plans routes.bin.d"
# Values that are one of a few words.
expected["kesp-db completion "]="bash fish zsh"
expected["kesp-db lint --format "]="json text"
# The finding codes after lint --explain, as kesp-db.1 lists them.
expected["kesp-db lint --explain "]=$(awk '/^\.SS "Finding codes"/ { on = 1; next } on && /^\.S[SH]/ { exit }
    on && previous == ".TP" && /^\.B / { sub(/^\.B /, ""); gsub(/\\-/, "-"); print } { previous = $0 }' \
    "$here/../../doc/kesp-db.1" | sorted)
[[ ${expected["kesp-db lint --explain "]} == *unknown-node* ]] || { echo "FAIL  no codes read from kesp-db.1"; exit 1; }
lines+=("kesp " "kesp-db lint " "kesp-db fmt plan.txt " "kesp plans/" "kesp-db map -o " "kesp-db completion "
    "kesp-db lint --format " "kesp-db lint --explain ")
printf '%s\n' "${lines[@]}" >"$folder/offers/lines"

# Each shell's offers as "N WORD" for line N, a folder without its slash.
compare() {
    local shell=$1 offers=$2 i
    for ((i = 0; i < ${#lines[@]}; i++)); do
        same "$shell: ${lines[i]}" "${expected[${lines[i]}]}" \
            "$(awk -v n=$((i + 1)) '$1 == n { sub(/^[0-9]+ /, ""); sub(/\/$/, ""); print }' "$offers" | sorted)"
    done
}

# bash, as after a TAB, the line split at its blanks.
(
    # shellcheck source=/dev/null
    . "$completion_folder/kesp.bash"
    n=0
    for line in "${lines[@]}"; do
        ((n++))
        read -ra COMP_WORDS <<<"$line"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        COMPREPLY=()
        if [[ ${COMP_WORDS[0]} == kesp ]]; then _kesp; else _kesp_db; fi
        for word in "${COMPREPLY[@]}"; do printf '%s %s\n' "$n" "$word"; done
    done
) >"$folder/offers/bash" 2>&1
compare bash "$folder/offers/bash"

if command -v fish >/dev/null; then
    fish --no-config -c '
        source $argv[1]
        set -l n 0
        for line in $argv[2..-1]
            set n (math $n + 1)
            for word in (complete -C $line | string replace -r -- "\t.*" "")
                printf "%s %s\n" $n $word
            end
        end' "$completion_folder/kesp.fish" "${lines[@]}" >"$folder/offers/fish" 2>&1
    compare fish "$folder/offers/fish"
else
    echo "fish is not installed: left out"
fi

if command -v zsh >/dev/null; then
    zsh "$here/zsh_offers.zsh" "$completion_folder" "$folder/offers/lines" "$folder/offers/zsh" ||
        { echo "FAIL  zsh gave no offers"; ((failures++)); }
    compare zsh "$folder/offers/zsh"
else
    echo "zsh is not installed: left out"
fi

if ((failures > 0)); then
    echo "$failures completion table cases failed"
    exit 1
fi
echo "all completion table cases passed (${#lines[@]} lines a shell)"
