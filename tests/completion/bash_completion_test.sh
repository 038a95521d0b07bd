#!/usr/bin/env bash
# The bash completion of kesp and kesp-db, run as bash runs it after a TAB, in
# a fresh folder holding the sample database; without the bash-completion
# package. Also a syntax check of the zsh and fish scripts where those shells
# are installed.
#   bash_completion_test.sh COMPLETION_FOLDER KESP_DB
set -u
completion_folder=$1
kesp_db=$2
table=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/quoted_names.txt

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/db" "$folder/empty" "$folder/bin" "$folder/db/plans"
"$kesp_db" sample "$folder/db" >/dev/null 2>&1 || { echo "kesp-db sample failed"; exit 1; }
: >"$folder/db/plan.txt"
# kesp-db found on the PATH by its plain name, as the user types it.
ln -s "$(cd "$(dirname "$kesp_db")" && pwd)/$(basename "$kesp_db")" "$folder/bin/kesp-db"
PATH=$folder/bin:$PATH

# A stand-in kesp-db whose node listing holds what a CSV writer may write: the
# name column moved, quoted fields, a name needing quotes, a lower-case name,
# CR LF line ends.
cat >"$folder/bin/odd-kesp-db" <<'EOF'
#!/bin/sh
printf '%s\r\n' \
    'index,frequency_mhz,name,coord_a,coord_b,range_nm,flags' \
    '1,111.00,ABC,1,1,50,' \
    '2,,"ABD",2,2,0,' \
    '3,,"A,""B",3,3,0,' \
    '4,,abe,4,4,0,' \
    '5,112.00,"ABF","5","5","40","duplicate"'
EOF
chmod +x "$folder/bin/odd-kesp-db"

unset -f _filedir _init_completion
# shellcheck source=/dev/null
. "$completion_folder/kesp.bash"
declare -F _filedir >/dev/null && { echo "the test must run without bash-completion"; exit 1; }

failures=0

# The words of TEXT as bash splits them with the word breaks BREAKS: blanks
# outside quotes and backslashes between words, and = a word of its own where
# it is a break; into WORDS. Where the last blank-separated word starts, into
# WORD_START.
split_words() {
    local text=$1 breaks=$2 word="" quote="" c i
    local -i started=0
    WORDS=()
    WORD_START=0
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        if [[ -n $quote ]]; then
            word+=$c
            if [[ $c == "$quote" ]]; then
                quote=""
            elif [[ $quote$c == '"\' ]]; then
                word+=${text:i+1:1}
                ((i++))
            fi
        elif [[ $c == [[:blank:]] ]]; then
            ((started)) && WORDS+=("$word")
            word=""
            started=0
            WORD_START=$((i + 1))
        elif [[ $c == = && $breaks == *=* ]]; then
            ((started)) && WORDS+=("$word")
            WORDS+=("=")
            word=""
            started=0
        elif [[ $c == '\' ]]; then
            word+=$c${text:i+1:1}
            ((i++))
            started=1
        else
            [[ $c == [\'\"] ]] && quote=$c
            word+=$c
            started=1
        fi
    done
    ((started)) && WORDS+=("$word")
    [[ -z $quote && $text == *[[:blank:]] ]] && WORDS+=("")
}

# Completes LINE (the cursor at its end, or at the | in it) as bash does with
# the word breaks BREAKS (bash's default when not given): the replies into
# COMPREPLY, what went to stderr into ERRORS.
complete_line() {
    local line=$1 breaks=${2:-$' \t\n"\'><=;|&(:'}
    local point=${#line}
    if [[ $line == *"|"* ]]; then
        point=${line%%|*}
        point=${#point}
        line=${line/|/}
    fi
    split_words "${line:0:point}" "$breaks"
    COMP_CWORD=$(( ${#WORDS[@]} - 1 ))
    split_words "$line" "$breaks"
    COMP_WORDS=("${WORDS[@]}")
    COMP_LINE=$line
    COMP_POINT=$point
    COMP_WORDBREAKS=$breaks
    COMPREPLY=()
    local function=_kesp_db
    [[ ${COMP_WORDS[0]} == kesp ]] && function=_kesp
    ERRORS=$("$function" 2>&1 >/dev/null)
    "$function" 2>/dev/null
}

# Completes LINE as complete_line does, and checks the replies against
# EXPECTED (sorted, blank separated) and that nothing went to stderr.
check() {
    local errors got
    complete_line "$1" "${3:-}"
    errors=$ERRORS
    local expected=$2
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
    got=${got% }
    got=${got# }
    if [[ $got != "$expected" || -n $errors ]]; then
        printf 'FAIL  %s\n  expected: [%s]\n  got:      [%s]\n' "$1" "$expected" "$got"
        [[ -n $errors ]] && printf '  stderr:   %s\n' "$errors"
        ((failures++))
    fi
}

cd "$folder/db" || exit 1
sample_ab=$(kesp-db nodes AB | awk 'NR > 1 {print $2}' | LC_ALL=C sort | tr '\n' ' ')
sample_ab=${sample_ab% }
[[ $sample_ab == *ABQ* ]] || { echo "the sample has no node ABQ: [$sample_ab]"; exit 1; }
abq_s="ABQ-SAN ABQ-SEA ABQ-SFO ABQ-SLC ABQ-STL"

# Commands and options.
check "kesp-db " "check compact completion diff dump file fmt git-setup help lint lsp map merge new nodes restore sample suggest"
check "kesp-db s" "sample suggest"
check "kesp-db -" "--help --version -C -h"
check "kesp-db -C $folder/db " "check compact completion diff dump file fmt git-setup help lint lsp map merge new nodes restore sample suggest"
check "kesp-db nodes --" "--csv --help --json --near --textconv --within"
check "kesp-db map --" "--flip-north --help --html --plan"
check "kesp-db suggest ABQ-ATL --f" "--file --flip-north --force --from"
check "kesp-db dump -" "--help --json --nodes --textconv -h"
check "kesp-db compact -" "--help --no-backup -h"
check "kesp-db lsp --" "--help --log"
check "kesp-db help su" "suggest"
check "kesp-db completion " "bash fish zsh"
check "kesp-db lint --format=" "json text"
check "kesp-db lint --format " "json text"
check "kesp-db lint --format=j" "--format=json" $' \t\n"\'><;|&(:'

check "kesp-db bogus -" ""
check "kesp-db nodes --within " ""
check "kesp-db suggest ABQ-ATL --max-gap " ""

# Node names, from the NODES.BIN of the current folder or of -C.
check "kesp-db nodes --near AB" "$sample_ab"
check "kesp-db nodes --near ab" "$sample_ab"
check "kesp-db nodes --near=AB" "$sample_ab"
check "kesp-db nodes --near=AB" "$(printf -- '--near=%s ' $sample_ab | sed 's/ $//')" $' \t\n"\'><;|&(:'
check "kesp-db nodes AB" "$sample_ab"
check "kesp-db nodes --csv --near AB" "$sample_ab"
check "kesp-db nodes --near AB|Q" "$sample_ab"
check "kesp-db nodes ABQ " ""
check "kesp-db suggest ABQ-ATL --from AB" "$sample_ab"
check "kesp-db suggest ABQ-ATL --to=AB" "$sample_ab"
check "kesp-db nodes -- AB" "$sample_ab"
check "kesp-db nodes -- --ne" ""
check "odd-kesp-db nodes --near AB" "ABC ABD ABF"
cd "$folder/empty" || exit 1
check "kesp-db nodes --near AB" ""
check "kesp-db -C $folder/db nodes --near AB" "$sample_ab"
check "kesp-db -C$folder/db nodes --near AB" "$sample_ab"
check "kesp-db -C $folder -C db suggest ABQ-ATL --from AB" "$sample_ab"
check "kesp-db -C '$folder/db' nodes --near AB" "$sample_ab"
check "kesp-db -C $folder/nowhere nodes --near AB" ""
check "kesp-db -C $folder/empty nodes --near AB" ""

# Airport pairs.
check "kesp-db suggest AB" "ABQ-"
check "kesp-db suggest M" "MCI- MIA- MSP- MSY-"
check "kesp-db suggest ABQ-S" "$abq_s"
check "kesp-db suggest abq-a" "ABQ-ATL"
check "kesp-db suggest ABQ-AB" ""
check "kesp-db suggest XYZ-A" ""
check "kesp-db suggest ABQ-ATL A" ""
check "kesp-db map ABQ-ATL --html ABQ-S" "$abq_s"
check "kesp REPORT ABQ-A" "ABQ-ATL"
check "kesp report abq-s" "$abq_s"
check "kesp REPORT ABQ-ATL SFO-SE" "SFO-SEA"
check "kesp plan.txt A" ""

# Files and folders.
cd "$folder/db" || exit 1
check "kesp-db lint pl" "plan.txt plans/"
check "kesp-db lint plan.txt " "plan.txt plans/"
check "kesp-db fmt --check pl" "plan.txt plans/"
check "kesp-db map --plan pl" "plan.txt plans/"
check "kesp-db map -o pl" "plan.txt plans/"
check "kesp-db suggest ABQ-ATL --into pl" "plan.txt plans/"
check "kesp-db map -opl" "-oplan.txt -oplans/"
check "kesp-db sample pl" "plans/"
check "kesp-db -C pl" "plans/"
check "kesp-db -Cpl" "-Cplans/"
check "kesp pl" "plan.txt plans/"
check "kesp re" "REPORT"
# No data file, in any case, is offered as a plan; it is as a file to write.
: >plans/routes.bin
: >plans/Nodes.Bin
: >plans/x.txt
check "kesp " "REPORT plan.txt plans/"
check "kesp plans/" "plans/x.txt"
check "kesp-db lint " "plan.txt plans/"
check "kesp-db map --plan=plans/" "plans/x.txt"
check "kesp-db map -o plans/" "plans/Nodes.Bin plans/routes.bin plans/x.txt"
check "kesp-db map -oplans/r" "-oplans/routes.bin"

# Names the shell must take as they are: each completes to one reply, which
# put on the line where readline puts it (in place of the word, or after a
# quote left open, closing it) the shell reads back as the name, running and
# matching nothing. LINE, the word EXPECTED, the word breaks BREAKS.
check_quoted() {
    local line=$1 expected=$2 word got
    complete_line "$line" "${3:-}"
    if [[ ${#COMPREPLY[@]} -ne 1 || -n $ERRORS ]]; then
        printf 'FAIL  %s\n  expected one reply: [%s]\n  got: %s\n' "$line" "$expected" "$(printf '[%s] ' "${COMPREPLY[@]}")"
        [[ -n $ERRORS ]] && printf '  stderr:   %s\n' "$ERRORS"
        ((failures++))
        return
    fi
    # The word on the line, of which readline replaces the part bash gave as
    # the current word, or what follows the quote left open in it.
    local cur=${COMP_WORDS[COMP_CWORD]} i c quote="" quote_at=-1
    split_words "$line" ""
    word=${line:WORD_START}
    for ((i = 0; i < ${#cur}; i++)); do
        c=${cur:i:1}
        if [[ -n $quote ]]; then
            if [[ $c == "$quote" ]]; then quote=""; elif [[ $quote$c == '"\' ]]; then ((i++)); fi
        elif [[ $c == '\' ]]; then
            ((i++))
        elif [[ $c == [\'\"] ]]; then
            quote=$c
            quote_at=$i
        fi
    done
    word=${word%"$cur"}${cur:0:quote_at+1}${COMPREPLY[0]}$quote
    got=$(cd "$folder/names" && shopt -s nullglob && eval "words=($word)" 2>&1 && printf '%s|' "${words[@]}")
    if [[ $got != "$expected|" ]] || compgen -G "$folder/names/pwned*" >/dev/null; then
        printf 'FAIL  %s\n  expected: [%s]\n  reply:    [%s]\n  read as:  [%s]\n' "$line" "$expected" "$word" "${got%|}"
        compgen -G "$folder/names/pwned*" >/dev/null && printf '  and it ran: %s\n' "$(cd "$folder/names" && echo pwned*)"
        rm -f "$folder/names"/pwned*
        ((failures++))
    fi
}

mkdir "$folder/names"
while IFS=$'\t' read -r kind name _; do
    case $kind in
        file) : >"$folder/names/$name" ;;
        dir) mkdir "$folder/names/$name" ;;
    esac
done <"$table"
cd "$folder/names" || exit 1
cases=0
while IFS=$'\t' read -r kind line expected; do
    [[ $kind == complete ]] || continue
    check_quoted "$line" "$expected"
    ((cases++))
done <"$table"
((cases > 20)) || { echo "FAIL  only $cases cases read from $table"; ((failures++)); }
# Where = is not a word break, the reply holds the option.
check_quoted "kesp-db map --plan=x" '--plan=x$(touch pwned_x)' $' \t\n"\'><;|&(:'
check_quoted "kesp-db map --plan='x" '--plan=x$(touch pwned_x)' $' \t\n"\'><;|&(:'
# A leading ~/ stays for the shell to make the home folder.
HOME=$folder/names check_quoted "kesp-db map -o ~/q" "$folder/names/q'uo\"te"

# The other shells' scripts parse, where those shells are installed.
if command -v zsh >/dev/null; then
    zsh -n "$completion_folder/_kesp" || { echo "FAIL  zsh -n _kesp"; ((failures++)); }
fi
if command -v fish >/dev/null; then
    fish -n "$completion_folder/kesp.fish" || { echo "FAIL  fish -n kesp.fish"; ((failures++)); }
fi

if ((failures > 0)); then
    echo "$failures completion cases failed"
    exit 1
fi
echo "all completion cases passed"
