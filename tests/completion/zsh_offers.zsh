# What the zsh completion offers for each line of LINES (one a line, the
# cursor at its end), as an interactive zsh completes it after a TAB: the
# words each compadd of the completion adds, written to OUT as "N WORD" for
# line N, in the current folder.
#   zsh zsh_offers.zsh COMPLETION_FOLDER LINES OUT
emulate -L zsh
completion_folder=${1:A}
lines=${2:A}
out=${3:A}
home=$(mktemp -d)
trap 'zpty -d shell 2>/dev/null; rm -rf $home' EXIT
zmodload zsh/zpty || { print "zsh has no zpty"; exit 1 }
: >$out
cat >$home/.zshrc <<'ZSHRC'
fpath=($completion_folder $fpath)
autoload -Uz compinit && compinit -u -D
integer offers_line=0
# Each word a completion adds, as compadd itself reads its arguments; the
# calls that only sort or filter (-O, -A, -D) are passed on untouched.
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a offers_words
  builtin compadd -O offers_words "$@"
  local word
  for word in $offers_words; do print -r -- "$offers_line $word" >>$out; done
  builtin compadd "$@"
}
offer-all() {
  local line
  for line in "${(@f)$(<$lines)}"; do
    (( offers_line++ ))
    BUFFER=$line
    CURSOR=$#BUFFER
    zle complete-word
  done
  BUFFER=
  : >$home/done
}
zle -N offer-all
bindkey '^T' offer-all
ZSHRC
zpty shell "lines=${(q)lines} out=${(q)out} home=${(q)home} completion_folder=${(q)completion_folder} ZDOTDIR=${(q)home} zsh -d -i"
local output
integer tries
zpty -w -n shell $'\x14'
for (( tries = 0; tries < 500; tries++ )); do
  [[ -e $home/done ]] && break
  zpty -rt shell output
  sleep 0.02
done
[[ -e $home/done ]] || { print "zsh did not complete the lines"; exit 1 }
