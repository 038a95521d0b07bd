# The fish completion of kesp and kesp-db on the names of quoted_names.txt,
# which a shell must take as they are. fish quotes a candidate as it inserts
# it, so each line must have one candidate: the word itself, whole.
#   fish completion_test.fish COMPLETION_FOLDER
set -l completion_folder $argv[1]
set -l table (path resolve (status dirname))/quoted_names.txt
set -g folder (mktemp -d)
function remove_folder --on-event fish_exit
    rm -rf $folder
end

for line in (string match -v -- '#*' <$table)
    set -l fields (string split -- \t $line)
    switch $fields[1]
        case file
            touch -- $folder/$fields[2]
        case dir
            mkdir -- $folder/$fields[2]
    end
end
source $completion_folder/kesp.fish
cd $folder; or exit 1

set -l failures 0
set -l cases 0
for line in (string match -v -- '#*' <$table)
    set -l fields (string split -- \t $line)
    test $fields[1] = complete; or continue
    set cases (math $cases + 1)
    set -l got (complete -C $fields[2] | string replace -r -- '\t.*' '')
    set -l ran $folder/pwned*
    if test (count $got) -ne 1; or test "$got[1]" != $fields[3]; or set -q ran[1]
        printf 'FAIL  %s\n  expected: [%s]\n  got:      %s\n' $fields[2] $fields[3] (string join ' ' -- '['$got']')
        set -q ran[1]; and printf '  and it ran: %s\n' (path basename $ran)
        rm -f $ran
        set failures (math $failures + 1)
    end
end
if test $cases -lt 20
    echo "FAIL  only $cases cases read from $table"
    set failures (math $failures + 1)
end
if test $failures -gt 0
    echo "$failures fish completion cases failed"
    exit 1
end
echo "all fish completion cases passed"
