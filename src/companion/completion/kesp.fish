# fish completion for kesp and kesp-db. Installed under both names, so that
# whichever is completed first loads both; loading it again changes nothing.
complete -c kesp-db -e
complete -c kesp -e

# What kesp-db takes, made by `kesp-db completion fish` from the rules its
# commands read. A line a command: its name, what its arguments are (with ...
# for any number of them), then its options, where OPTION:KIND takes a value
# of that KIND. Kinds: node (a name in NODES.BIN), pair (one FROM-TO), plan
# (any file but NODES.BIN and ROUTES.BIN), file, dir, command, number, word,
# A|B (one of those words), none.
set -g __kesp_db_table \
@TABLE@
# The options before the command.
set -g __kesp_db_global_options (string split -n ' ' -- '@GLOBAL_OPTIONS@')
# The primary airports, as kesp's airport table holds them.
set -g __kesp_airports @AIRPORTS@

# A folder as typed, with a leading ~ made the home folder.
function __kesp_db_home --argument-names word
    string replace -r '^~(?=/|$)' -- $HOME $word
end

# The names of NODES.BIN, one a line, asked of kesp-db itself (the program
# $argv[1], run with the remaining arguments before its command). Silent: no
# NODES.BIN, no names. The name column is found by its heading, the fields
# read as RFC 4180 writes them; only names that go on a command line as they are.
function __kesp_db_node_names
    set -l program (__kesp_db_home $argv[1])
    command $program $argv[2..-1] nodes --csv 2>/dev/null </dev/null | LC_ALL=C awk '@NODE_NAMES_AWK@'
end

# Airport pairs that start like $argv[1] (in any case): the airports with their
# dash first (fish adds no space after a dash), then, once the first airport is
# whole, its pairs.
function __kesp_pairs --argument-names start
    set start (string upper -- $start)
    if not string match -q -- '*-*' $start
        printf '%s-\n' $__kesp_airports
        return
    end
    set -l from (string split -m 1 -- - $start)[1]
    contains -- $from $__kesp_airports; or return
    for to in $__kesp_airports
        test $to != $from; and printf '%s\n' $from-$to
    end
end

# The files (kind file), the plans (kind plan: no file that kesp's name rules
# take for NODES.BIN or ROUTES.BIN, in any case) or the folders (kind dir)
# that start like the word as typed, a folder with its slash. These are the names themselves: fish quotes
# what it inserts. Read from a glob, not from a command that would take a name
# with a leading dash for an option.
function __kesp_files --argument-names kind word
    set -l start (string unescape -- $word)
    set -l home 0
    if string match -q -r -- '^~(/|$)' $word
        set start $HOME(string sub -s 2 -- $start)
        set home 1
    end
    for name in "$start"*
        set -l shown $name
        test $home = 1; and set shown "~"(string sub -s (math (string length -- $HOME) + 1) -- $name)
        if test -d "$name"
            printf '%s/\n' $shown
        else if test $kind = file
            printf '%s\n' $shown
        else if test $kind = plan
            contains -- (string lower -- (string replace -r -- '.*/' '' $name)) nodes.bin routes.bin
            or printf '%s\n' $shown
        end
    end
end

# The kind of value option $argv[1] takes among the options $argv[2..]
# (nothing when it takes none).
function __kesp_db_value_kind --argument-names option
    for entry in $argv[2..-1]
        if test (string split -m 1 -- : $entry)[1] = $option
            string split -m 1 -f 2 -- : $entry
            return
        end
    end
end

# Values of kind $argv[1] that start like $argv[2], each after the prefix
# $argv[3]; the rest of the arguments are the program and what reaches its
# node listing.
function __kesp_complete_kind --argument-names kind cur prefix
    set -l values
    switch $kind
        case node
            set values (__kesp_db_node_names $argv[4..-1])
        case pair
            set values (__kesp_pairs "$cur")
        case command
            for line in $__kesp_db_table
                set -a values (string split -n ' ' -- $line)[1]
            end
        case file plan dir
            set values (__kesp_files $kind "$cur")
        case '*|*'
            set values (string split -- '|' $kind)
    end
    for value in $values
        printf '%s%s\n' $prefix $value
    end
end

function __kesp_db_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    set -l program $words[1]
    set -e words[1]

    # The command, the folders of -C, the arguments so far, and an option
    # still waiting for its value.
    set -l command ''
    set -l waiting ''
    set -l arguments_kind ''
    set -l options $__kesp_db_global_options
    set -l folders
    set -l ended 0
    set -l arguments 0
    for word in $words
        if test -n "$waiting"
            if test -z "$command" -a "$waiting" = -C
                set -a folders -C (__kesp_db_home $word)
            end
            set waiting ''
            continue
        end
        if test -z "$command"
            switch $word
                case -C
                    set waiting -C
                case '-C?*'
                    set -a folders -C (__kesp_db_home (string sub -s 3 -- $word))
                case '-*'
                case '*'
                    set command $word
                    set -l fields
                    for line in $__kesp_db_table
                        set fields (string split -n ' ' -- $line)
                        test $fields[1] = $command; and break
                        set fields
                    end
                    test (count $fields) -gt 0; or return
                    set arguments_kind $fields[2]
                    set options $fields[3..-1]
            end
            continue
        end
        if test $ended = 0
            switch $word
                case --
                    set ended 1
                    continue
                case '-?*'
                    test -n "$(__kesp_db_value_kind $word $options)"; and set waiting $word
                    continue
            end
        end
        set arguments (math $arguments + 1)
    end

    set -l value_of $waiting
    set -l prefix ''
    if test -z "$value_of" -a $ended = 0; and string match -q -- '--*=*' $cur
        set value_of (string split -m 1 -- = $cur)[1]
        set prefix $value_of=
        set cur (string split -m 1 -f 2 -- = $cur)
    end
    if test -n "$value_of"
        __kesp_complete_kind "$(__kesp_db_value_kind $value_of $options)" "$cur" "$prefix" $program $folders
    else if test $ended = 0; and string match -q -r -- '^-[^-].' $cur
        and test -n "$(__kesp_db_value_kind (string sub -l 2 -- $cur) $options)"
        # A letter option with its value in the same word, -oFILE.
        set -l letter (string sub -l 2 -- $cur)
        __kesp_complete_kind (__kesp_db_value_kind $letter $options) (string sub -s 3 -- $cur) $letter $program $folders
    else if string match -q -- '-*' $cur; and test -z "$command" -o $ended = 0
        for option in $options
            printf '%s\n' (string split -m 1 -- : $option)[1]
        end
    else if test -z "$command"
        __kesp_complete_kind command "$cur" ''
    else if string match -q -- '*...' $arguments_kind; or test $arguments = 0
        __kesp_complete_kind (string replace -- ... '' $arguments_kind) "$cur" '' $program $folders
    end
end

# kesp PLAN, or kesp REPORT FROM-TO ...
function __kesp_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    if test (count $words) -eq 1
        printf '%s\n' REPORT
        __kesp_files plan "$cur"
    else if test (string upper -- $words[2]) = REPORT
        __kesp_pairs "$cur"
    end
end

complete -c kesp-db -f -a '(__kesp_db_complete)'
complete -c kesp -f -a '(__kesp_complete)'
