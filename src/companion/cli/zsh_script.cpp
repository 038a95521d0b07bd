// The zsh completion of kesp and kesp-db: its fixed text, the tables filled in
// by completion_table.cpp.
#include "companion/cli/completion_scripts.h"
#include "companion/cli/completion_table.h"

namespace {

const char* const script = R"script(#compdef kesp kesp-db
# zsh completion for kesp and kesp-db.

# What kesp-db takes, made by `kesp-db completion zsh` from the rules its
# commands read. A line a command: its name, what its arguments are (with ...
# for any number of them), then its options, where OPTION:KIND takes a value
# of that KIND. Kinds: node (a name in NODES.BIN), pair (one FROM-TO), plan
# (any file but NODES.BIN and ROUTES.BIN), file, dir, command, number, word,
# A|B (one of those words), none.
local -a kesp_db_table=(
@TABLE@
)
# The options before the command.
local kesp_db_global_text='@GLOBAL_OPTIONS@'
local -a kesp_db_global_options=(${=kesp_db_global_text})
# The primary airports, as kesp's airport table holds them.
local -a kesp_airports=(@AIRPORTS@)
# Names and pairs are upper case; what is typed may be either.
local kesp_upper='m:{a-z}={A-Z}'

# A word as typed, as the program will see it: quotes gone, ~ the home folder.
(( $+functions[_kesp_db_dequote] )) || _kesp_db_dequote() {
  local word=${(Q)1}
  [[ $word == '~' || $word == '~/'* ]] && word=$HOME${word#\~}
  print -r -- $word
}

# The names of NODES.BIN, one a line, asked of kesp-db itself (the program $1,
# run with the remaining arguments before its command). Silent: no NODES.BIN,
# no names. The name column is found by its heading, the fields read as RFC
# 4180 writes them; only names that go on a command line as they are.
(( $+functions[_kesp_db_node_names] )) || _kesp_db_node_names() {
  local program=$(_kesp_db_dequote $1)
  shift
  $program "$@" nodes --csv 2>/dev/null </dev/null |
    LC_ALL=C awk '@NODE_NAMES_AWK@'
}

# Airport pairs: the airports with their dash first, then, once the first
# airport is whole, its pairs.
(( $+functions[_kesp_pairs] )) || _kesp_pairs() {
  local start=${(U)PREFIX} from to
  local -a pairs
  if [[ $start != *-* ]]; then
    compadd -S '' -M $kesp_upper -- ${^kesp_airports}-
    return
  fi
  from=${start%%-*}
  (( ${kesp_airports[(Ie)$from]} )) || return 1
  for to in $kesp_airports; do
    [[ $to != $from ]] && pairs+=($from-$to)
  done
  compadd -M $kesp_upper -a pairs
}

# The kind of value option $1 takes among the options $2... (nothing when none).
(( $+functions[_kesp_db_value_kind] )) || _kesp_db_value_kind() {
  local option=$1 entry
  shift
  for entry in "$@"; do
    [[ $entry == $option:* ]] && { print -r -- ${entry#*:}; return }
  done
}

# Files and folders, but no file that kesp's name rules take for NODES.BIN or
# ROUTES.BIN (in any case). Not through _files, which offers every file when
# the pattern leaves none. Each pattern starts with * so that _path_files
# globs what is typed with it: a pattern it cannot join to the prefix leaves
# it to add every name and pick among them, and where more than one is left
# it puts back the common start without the quote that was typed (a name
# holding $( then runs as a command).
(( $+functions[_kesp_plans] )) || _kesp_plans() {
  local ret=1
  _path_files -g '*~(*/|)(#i)(nodes|routes).bin' && ret=0
  _path_files -g '*~^((*/|)(#i)(nodes|routes).bin)(-/)' && ret=0
  return ret
}

# Values of kind $1; the rest of the arguments are the program and what
# reaches its node listing.
(( $+functions[_kesp_complete_kind] )) || _kesp_complete_kind() {
  local kind=$1
  shift
  case $kind in
    node)
      local -a names=(${(f)"$(_kesp_db_node_names "$@")"})
      compadd -M $kesp_upper -a names
      ;;
    pair) _kesp_pairs ;;
    command) compadd -- ${kesp_db_table%% *} ;;
    file) _files ;;
    plan) _kesp_plans ;;
    dir) _files -/ ;;
    *'|'*) compadd -- ${(s:|:)kind} ;;
  esac
}

if [[ $service == kesp ]]; then
  # kesp PLAN, or kesp REPORT FROM-TO ...
  if (( CURRENT == 2 )); then
    compadd -M $kesp_upper REPORT
    _kesp_plans
  elif [[ ${(U)words[2]} == REPORT ]]; then
    _kesp_pairs
  fi
  return 0
fi

# The command, the folders of -C, the arguments so far, and an option still
# waiting for its value.
local word command= waiting= arguments_kind= line
local -a options=($kesp_db_global_options) folders fields
integer i ended=0 arguments=0
for (( i = 2; i < CURRENT; i++ )); do
  word=$words[i]
  if [[ -n $waiting ]]; then
    [[ -z $command && $waiting == -C ]] && folders+=(-C "$(_kesp_db_dequote $word)")
    waiting=
    continue
  fi
  if [[ -z $command ]]; then
    case $word in
      -C) waiting=-C ;;
      -C?*) folders+=(-C "$(_kesp_db_dequote ${word#-C})") ;;
      -*) ;;
      *)
        command=$word
        for line in $kesp_db_table; do
          fields=(${=line})
          [[ $fields[1] == $command ]] && break
          fields=()
        done
        (( $#fields )) || return 1
        arguments_kind=$fields[2]
        options=($fields[3,-1])
        ;;
    esac
    continue
  fi
  if (( !ended )); then
    case $word in
      --) ended=1; continue ;;
      -?*)
        [[ -n $(_kesp_db_value_kind $word $options) ]] && waiting=$word
        continue
        ;;
    esac
  fi
  (( arguments++ ))
done

local value_of=$waiting
if [[ -z $value_of && $ended == 0 && $PREFIX == --*=* ]]; then
  value_of=${PREFIX%%=*}
  compset -P 1 '*='
fi
if [[ -n $value_of ]]; then
  _kesp_complete_kind "$(_kesp_db_value_kind $value_of $options)" $words[1] $folders
elif [[ $ended == 0 && $PREFIX == -[^-]?* && -n $(_kesp_db_value_kind ${PREFIX[1,2]} $options) ]]; then
  # A letter option with its value in the same word, -oFILE.
  local glued=${PREFIX[1,2]}
  compset -P '??'
  _kesp_complete_kind "$(_kesp_db_value_kind $glued $options)" $words[1] $folders
elif [[ $PREFIX == -* && ( -z $command || $ended == 0 ) ]]; then
  compadd -- ${options%%:*}
elif [[ -z $command ]]; then
  _kesp_complete_kind command
elif [[ $arguments_kind == *... ]] || (( arguments == 0 )); then
  _kesp_complete_kind ${arguments_kind%...} $words[1] $folders
fi
return 0
)script";

} // namespace

std::string zsh_completion_script()
{
    return fill_completion_script(script, "  '", "'", "\n");
}
