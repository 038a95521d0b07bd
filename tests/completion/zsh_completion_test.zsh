# The zsh completion of kesp and kesp-db on the names of quoted_names.txt,
# which a shell must take as they are: an interactive zsh completes each line
# as a TAB does, closes a quote the completion left open, and runs the line
# (kesp and kesp-db stand-ins there write down their last argument) in the
# folder of the names. Each must give the word, and nothing else may run.
#   zsh zsh_completion_test.zsh COMPLETION_FOLDER
emulate -L zsh
completion_folder=$1
table=${0:A:h}/quoted_names.txt
folder=$(mktemp -d)
trap 'zpty -d shell 2>/dev/null; rm -rf $folder' EXIT
zmodload zsh/zpty || { print "zsh has no zpty"; exit 1 }

local -a lines expected
local kind line word
mkdir $folder/names
while IFS=$'\t' read -r kind line word; do
  case $kind in
    file) : >$folder/names/$line ;;
    dir) mkdir $folder/names/$line ;;
    complete) lines+=($line); expected+=($word) ;;
  esac
done <$table
print -rl -- $lines >$folder/lines

# Each key takes the next line, completes it and runs it.
cat >$folder/.zshrc <<'ZSHRC'
fpath=($completion_folder $fpath)
autoload -Uz compinit && compinit -u -D
kesp-db() { print -r -- "$test_index ${@[-1]}" >>$folder/words }
kesp() { print -r -- "$test_index ${@[-1]}" >>$folder/words }
local -a test_lines=("${(@f)$(<$folder/lines)}")
integer test_line=0
complete-next() {
  BUFFER=$test_lines[++test_line]
  CURSOR=$#BUFFER
  zle complete-word
  print -r -- "$test_line $BUFFER" >>$folder/buffers
  # The quote a completion left open (it does after a folder), closed as the
  # user would.
  local quote= c
  integer i
  for (( i = 1; i <= $#BUFFER; i++ )); do
    c=$BUFFER[i]
    if [[ $quote == "'" ]]; then
      [[ $c == "'" ]] && quote=
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then quote=; elif [[ $c == '\' ]]; then (( i++ )); fi
    elif [[ $c == '\' ]]; then
      (( i++ ))
    elif [[ $c == [\'\"] ]]; then
      quote=$c
    fi
  done
  BUFFER="test_index=$test_line $BUFFER$quote"
  zle accept-line
}
zle -N complete-next
bindkey '^T' complete-next
ZSHRC
zpty shell "cd ${(q)folder}/names && folder=${(q)folder} completion_folder=${(q)completion_folder} ZDOTDIR=${(q)folder} zsh -d -i"
# One line at a time; what zsh shows is read and dropped, so that it never
# waits on a full terminal.
local output
local -A words buffers
integer i tries
for (( i = 1; i <= $#lines; i++ )); do
  zpty -w -n shell $'\x14'
  for (( tries = 0; tries < 250; tries++ )); do
    zpty -rt shell output
    [[ -e $folder/words && -n ${(M)${(f)"$(<$folder/words)"}:#$i *} ]] && break
    sleep 0.02
  done
  # A line that did not run leaves zsh waiting for more: the rest is not tried.
  (( tries < 250 )) || { print -r -- "FAIL  zsh did not run: $lines[i]"; break }
done
zpty -rt shell output
for line in "${(@f)$(<$folder/words)}"; do words[${line%% *}]=${line#* }; done
for line in "${(@f)$(<$folder/buffers)}"; do buffers[${line%% *}]=${line#* }; done

integer i failures=0
(( $#lines > 20 )) || { print "FAIL  only $#lines cases read from $table"; exit 1 }
local -a ran=($folder/names/pwned*(N))
for (( i = 1; i <= $#lines; i++ )); do
  if [[ $words[$i] != $expected[i] ]]; then
    print -r -- "FAIL  $lines[i]"
    print -r -- "  expected: [$expected[i]]"
    print -r -- "  line:     [$buffers[$i]]"
    print -r -- "  read as:  [$words[$i]]"
    (( failures++ ))
  fi
done
if (( $#ran )); then
  print -r -- "FAIL  completed lines ran: ${ran:t}"
  (( failures++ ))
fi
if (( failures )); then
  print "$failures zsh completion cases failed"
  exit 1
fi
print "all zsh completion cases passed"
