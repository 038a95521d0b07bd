# bash completion for kesp and kesp-db                     -*- shell-script -*-
# Installed under both names, so that whichever is completed first loads both.

# What kesp-db takes, made by `kesp-db completion bash` from the rules its
# commands read. A line a command: its name, what its arguments are (with ...
# for any number of them), then its options, where OPTION:KIND takes a value
# of that KIND. Kinds: node (a name in NODES.BIN), pair (one FROM-TO), plan
# (any file but NODES.BIN and ROUTES.BIN), file, dir, command, number, word,
# A|B (one of those words), none.
_kesp_db_table='
@TABLE@
'
# The options before the command.
_kesp_db_global_options='@GLOBAL_OPTIONS@'
# The primary airports, as kesp's airport table holds them.
_kesp_airports='@AIRPORTS@'

# The arguments kind and the options of COMMAND, into _kesp_db_args and
# _kesp_db_options; status 1 for a command kesp-db does not have.
_kesp_db_command_entry()
{
    local name args options
    while read -r name args options; do
        if [[ -n $name && $name == "$1" ]]; then
            _kesp_db_args=$args
            _kesp_db_options=$options
            return 0
        fi
    done <<<"$_kesp_db_table"
    return 1
}

# The kind of value OPTION takes among OPTIONS (nothing when it takes none).
_kesp_db_value_kind()
{
    local option=$1 entry
    for entry in $2; do
        if [[ $entry == "$option":* ]]; then
            printf '%s' "${entry#*:}"
            return
        fi
    done
}

# A word as typed, into REPLY as the program will see it: its quotes and
# backslashes gone, a leading ~/ made the home folder (then _kesp_home is 1).
# Never evaluated. A word still being typed may end inside a quote: that quote
# goes into _kesp_open_quote and what the word holds before it into
# _kesp_before_quote, for readline replaces only what follows it.
_kesp_db_dequote()
{
    local word=$1 plain="" quote="" before="" c i
    _kesp_home=0
    # shellcheck disable=SC2088 # a ~ as typed: this function makes it the home folder
    if [[ $word == '~' || $word == '~/'* ]]; then
        plain=$HOME
        word=${word:1}
        _kesp_home=1
    fi
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == \' ]]; then
            if [[ $c == \' ]]; then quote=""; else plain+=$c; fi
        elif [[ $quote == \" ]]; then
            if [[ $c == \" ]]; then
                quote=""
            elif [[ $c == \\ && ${word:i+1:1} == [\$\`\"\\] ]]; then
                plain+=${word:i+1:1}
                i=$((i + 1))
            else
                plain+=$c
            fi
        elif [[ $c == [\'\"] ]]; then
            quote=$c
            before=$plain
        elif [[ $c == \\ ]]; then
            plain+=${word:i+1:1}
            i=$((i + 1))
        else
            plain+=$c
        fi
    done
    _kesp_open_quote=$quote
    _kesp_before_quote=$before
    REPLY=$plain
}

# NAME ($1), a file that starts like the word last given to _kesp_db_dequote,
# into REPLY as it goes in place of what readline replaces: the word after
# PREFIX ($2), or only what follows a quote left open. Quoted so that the shell
# reads back exactly the name and expands nothing in it: a name on a command
# line must never run as a command.
_kesp_quote_name()
{
    local name=$1 prefix=$2 c i
    if [[ -n $_kesp_open_quote ]]; then
        name=${name:${#_kesp_before_quote}}
    fi
    case $_kesp_open_quote in
        \')
            REPLY=${name//\'/\'\\\'\'}
            ;;
        \")
            # What is special inside double quotes goes between single quotes.
            REPLY=""
            for ((i = 0; i < ${#name}; i++)); do
                c=${name:i:1}
                if [[ $c == [\$\`\"\\!] ]]; then REPLY+="\"'$c'\""; else REPLY+=$c; fi
            done
            ;;
        *)
            if ((_kesp_home)) && [[ $name == "$HOME"* ]]; then
                printf -v REPLY '%s~%q' "$prefix" "${name#"$HOME"}"
            else
                printf -v REPLY '%s%q' "$prefix" "$name"
            fi
            ;;
    esac
}

# The files (or with -d the folders, $1) that start like the word as typed
# ($2), each quoted after PREFIX ($3), a folder with its slash, into COMPREPLY;
# with a fourth argument, plans only: no file that kesp's name rules take for
# NODES.BIN or ROUTES.BIN (in any case).
_kesp_complete_files()
{
    local flag=$1 prefix=$3 plans_only=${4:-} name value base strip=""
    _kesp_db_dequote "$2"
    value=$REPLY
    # compgen would take a quoted leading ~ for a home folder.
    if ((!_kesp_home)) && [[ $value == '~'* ]]; then
        strip=./
        value=./$value
    fi
    while IFS= read -r name; do
        name=${name#"$strip"}
        if [[ -n $plans_only && ! -d $name ]]; then
            base=${name##*/}
            base=${base,,}
            [[ $base == nodes.bin || $base == routes.bin ]] && continue
        fi
        _kesp_quote_name "$name" "$prefix"
        [[ -d $name ]] && REPLY+=/
        COMPREPLY+=("$REPLY")
    done < <(compgen "$flag" -- "$value")
    # A folder is not a whole name yet.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
}

# The names of NODES.BIN that start like $1 (in any case), one a line, asked of
# kesp-db itself (the program $2, run with the remaining arguments before its
# command). Silent: no NODES.BIN, no names.
_kesp_db_node_names()
{
    local start=${1^^} program=$2
    shift 2
    _kesp_db_dequote "$program"
    # The name column is found by its heading, the fields read as RFC 4180
    # writes them; only names that go on a command line as they are.
    "$REPLY" "$@" nodes --csv 2>/dev/null </dev/null |
        LC_ALL=C awk -v start="$start" '@NODE_NAMES_AWK@'
}

# Airport pairs that start like $1 (in any case): first the airports with their
# dash, then, once the first airport is whole, its pairs.
_kesp_pairs()
{
    local start=${1^^} from to
    if [[ $start != *-* ]]; then
        for from in $_kesp_airports; do
            [[ $from- == "$start"* ]] && printf '%s-\n' "$from"
        done
        return
    fi
    from=${start%%-*}
    [[ " $_kesp_airports " == *" $from "* ]] || return
    for to in $_kesp_airports; do
        [[ $to != "$from" && $from-$to == "$start"* ]] && printf '%s\n' "$from-$to"
    done
}

# COMPREPLY from one name a line on standard input, each after PREFIX ($1).
_kesp_reply_lines()
{
    local line
    while IFS= read -r line; do
        COMPREPLY+=("$1$line")
    done
}

# Values of KIND ($1) that start like $2, each after PREFIX ($3); the rest of
# the arguments are those that reach kesp-db's node listing.
_kesp_db_complete_kind()
{
    local kind=$1 cur=$2 prefix=$3
    shift 3
    case $kind in
        node)
            _kesp_reply_lines "$prefix" < <(_kesp_db_node_names "$cur" "$@")
            ;;
        pair)
            _kesp_reply_lines "$prefix" < <(_kesp_pairs "$cur")
            # An airport with its dash is not a whole pair yet.
            [[ ${#COMPREPLY[@]} -gt 0 && ${COMPREPLY[0]} == *- ]] && compopt -o nospace 2>/dev/null
            ;;
        command)
            local name args options
            while read -r name args options; do
                [[ -n $name && $name == "$cur"* ]] && COMPREPLY+=("$prefix$name")
            done <<<"$_kesp_db_table"
            ;;
        file) _kesp_complete_files -f "$cur" "$prefix" ;;
        plan) _kesp_complete_files -f "$cur" "$prefix" plans ;;
        dir) _kesp_complete_files -d "$cur" "$prefix" ;;
        *'|'*)
            local -a choices
            local choice
            IFS='|' read -ra choices <<<"$kind"
            for choice in "${choices[@]}"; do
                [[ $choice == "$cur"* ]] && COMPREPLY+=("$prefix$choice")
            done
            ;;
    esac
}

# The option names of OPTIONS ($2) that start like $1.
_kesp_db_complete_options()
{
    local entry
    for entry in $2; do
        entry=${entry%%:*}
        [[ $entry == "$1"* ]] && COMPREPLY+=("$entry")
    done
}

# The word being completed, only what is before the cursor.
_kesp_word_before_cursor()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    if [[ -n ${COMP_LINE+set} ]]; then
        local line=${COMP_LINE:0:COMP_POINT}
        while [[ -n $cur && $line != *"$cur" ]]; do
            cur=${cur%?}
        done
    fi
    REPLY=$cur
}

_kesp_db()
{
    COMPREPLY=()
    local REPLY
    _kesp_word_before_cursor
    local cur=$REPLY

    # The words before the current one, --opt = value joined again where bash
    # split them at the =.
    local -a words=()
    local i word glued=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((glued)); then
            words[${#words[@]} - 1]+=$word
            glued=0
        elif [[ $word == = && ${#words[@]} -gt 0 && ${words[${#words[@]} - 1]} == --* ]]; then
            words[${#words[@]} - 1]+='='
            glued=1
        else
            words+=("$word")
        fi
    done

    # The option whose value is being completed, and what goes before the value.
    local value_of="" prefix=""
    if ((glued)); then
        value_of=${words[${#words[@]} - 1]%=}
        unset 'words[${#words[@]} - 1]'
    elif [[ $cur == = && ${#words[@]} -gt 0 && ${words[${#words[@]} - 1]} == --* ]]; then
        value_of=${words[${#words[@]} - 1]}
        unset 'words[${#words[@]} - 1]'
        cur=""
    elif [[ $cur == --*=* ]]; then
        value_of=${cur%%=*}
        prefix=$value_of=
        cur=${cur#*=}
    fi

    # The command, the folders of -C, the arguments so far, and an option
    # still waiting for its value.
    local command="" waiting="" ended=0 arguments=0
    local -a folders=()
    _kesp_db_args="" _kesp_db_options=""
    for word in "${words[@]}"; do
        if [[ -n $waiting ]]; then
            if [[ -z $command && $waiting == -C ]]; then
                _kesp_db_dequote "$word"
                folders+=(-C "$REPLY")
            fi
            waiting=""
            continue
        fi
        if [[ -z $command ]]; then
            case $word in
                -C) waiting=-C ;;
                -C?*)
                    _kesp_db_dequote "${word#-C}"
                    folders+=(-C "$REPLY")
                    ;;
                -*) ;;
                *)
                    command=$word
                    _kesp_db_command_entry "$command" || return 0
                    ;;
            esac
            continue
        fi
        if ((!ended)); then
            case $word in
                --)
                    ended=1
                    continue
                    ;;
                -?*)
                    [[ -n $(_kesp_db_value_kind "$word" "$_kesp_db_options") ]] && waiting=$word
                    continue
                    ;;
            esac
        fi
        ((arguments++))
    done
    [[ -n $waiting ]] && value_of=$waiting

    local options=$_kesp_db_global_options glued_kind=""
    [[ -n $command ]] && options=$_kesp_db_options
    # A letter option with its value in the same word, -oFILE.
    if ((!ended)) && [[ $cur == -[!-]?* ]]; then
        glued_kind=$(_kesp_db_value_kind "${cur:0:2}" "$options")
    fi
    if [[ -n $value_of ]]; then
        _kesp_db_complete_kind "$(_kesp_db_value_kind "$value_of" "$options")" "$cur" "$prefix" \
            "${COMP_WORDS[0]}" "${folders[@]}"
    elif [[ -n $glued_kind ]]; then
        _kesp_db_complete_kind "$glued_kind" "${cur:2}" "${cur:0:2}" "${COMP_WORDS[0]}" "${folders[@]}"
    elif [[ -z $command ]]; then
        case $cur in
            -*) _kesp_db_complete_options "$cur" "$options" ;;
            *) _kesp_db_complete_kind command "$cur" "" ;;
        esac
    elif ((!ended)) && [[ $cur == -* ]]; then
        _kesp_db_complete_options "$cur" "$options"
    elif [[ $_kesp_db_args == *... ]] || ((arguments == 0)); then
        _kesp_db_complete_kind "${_kesp_db_args%...}" "$cur" "" "${COMP_WORDS[0]}" "${folders[@]}"
    fi
    return 0
}

# kesp PLAN, or kesp REPORT FROM-TO ...
_kesp()
{
    COMPREPLY=()
    local REPLY
    _kesp_word_before_cursor
    local cur=$REPLY
    if ((COMP_CWORD == 1)); then
        [[ REPORT == "${cur^^}"* ]] && COMPREPLY+=(REPORT)
        _kesp_db_complete_kind plan "$cur" ""
    elif [[ ${COMP_WORDS[1]^^} == REPORT ]]; then
        _kesp_db_complete_kind pair "$cur" ""
    fi
    return 0
}

complete -F _kesp_db kesp-db
complete -F _kesp kesp
