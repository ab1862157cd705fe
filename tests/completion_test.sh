#!/usr/bin/env bash
# The installed bash completion, sourced into a bare bash (no start-up
# files, no bash-completion package): it is registered for quelm, offers the
# "--" words the program's own --help lists, and file names where a file goes.
#   completion_test.sh COMPLETION_FILE QUELM_BINARY
set -uo pipefail
completion=$1
quelm=$(realpath "$2")
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: $completion does not source"; exit 1; }
registered=$(complete -p quelm 2>&1)
[ "$registered" = "complete -o filenames -F _quelm quelm" ] ||
    fail "complete -p quelm: $registered"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir sub
touch game1.wld 'Game 2.WLD' notes.json ./-odd.wld

# The candidates for the last word of a command line, one a line, sorted.
candidates() {
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    # A line ending in a blank completes an empty word.
    [ "${line: -1}" = " " ] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quelm
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# The modes as --help lists them in its synopsis, and the lone "--".
modes=$({ "$quelm" --help | sed -n 's/^       quelm \(--[a-z-]*\).*/\1/p'; echo --; } | LC_ALL=C sort)
[ "$(echo "$modes" | wc -l)" -ge 5 ] || fail "no modes read from quelm --help: $modes"

all_files=$(printf '%s\n' -odd.wld 'Game 2.WLD' game1.wld notes.json sub | LC_ALL=C sort)
# line|expected candidates, '\n' between them
cases=(
    "quelm -|$modes"
    "quelm --|$modes"
    "quelm --ex|--export"
    "quelm /a --ch|--check"
    "quelm |$all_files"
    "quelm --export |$all_files"
    "quelm --import no|notes.json"
    "quelm --import notes.json g|game1.wld"
    "quelm --diff game1.wld G|Game 2.WLD"
    "quelm --check -|--"$'\n'"--json"$'\n'"--quiet"
    "quelm --check --json -|--"$'\n'"--quiet"
    "quelm --export -|--"$'\n'"--compact"
    "quelm --merge game1.wld g|game1.wld"
    "quelm --diff --|--"$'\n'"--json"
    "quelm --import -|--"$'\n'"--dry-run"$'\n'"--force"$'\n'"--json"$'\n'"--output"
    "quelm --import --dry-run --force --json --output -|--"
    "quelm --import --output no|notes.json"
    "quelm --import --output x.wld -|--"$'\n'"--dry-run"$'\n'"--force"$'\n'"--json"
    "quelm --check --json a.wld -|--"
    "quelm --his|--history"
    "quelm --history -|--"$'\n'"--json"
    "quelm --history --json g|game1.wld"
    "quelm --restore |"
    "quelm --restore -|--"
    "quelm --restore 2 g|game1.wld"
    "quelm --help |"
    "quelm --version -|"
    "quelm -- -|-odd.wld"
    "quelm -- --help -|-odd.wld"
    "quelm s|sub"
)
# An absolute path for the editor comes with the "--" it needs, quoted; a
# mode's file word or a word after "--" stays a plain file name.
abs=$(realpath .)
cases+=(
    "quelm $abs/ga|-- $abs/game1.wld"
    "quelm $abs/G|-- $abs/Game\\ 2.WLD"
    "quelm /a $abs/s|-- $abs/sub/"
    "quelm --check $abs/ga|$abs/game1.wld"
    "quelm -- $abs/ga|$abs/game1.wld"
)
for case in "${cases[@]}"; do
    line=${case%%|*}
    expected=${case#*|}
    got=$(candidates "$line")
    [ "$got" = "$expected" ] || fail "'$line': got [$got], expected [$expected]"
done

[ "$failures" -eq 0 ] || exit 1
echo "completion: ${#cases[@]} command lines completed as expected"
