# Bash completion for quelm: the words beginning with "--" (a mode's
# modifiers right after the mode word), and file names
# where a file goes (the save file, the JSON document of --import, the files
# of --export, --check, --diff, --merge and --history, the save file after
# the generation's number of --restore, every word after a lone "--"); an
# absolute path for the editor with a "--" before it, as the editor needs one
# there.
# Only bash's own builtins are used, so it works without the bash-completion
# package: installed in its folder it is loaded on demand; otherwise
#     source /usr/share/bash-completion/completions/quelm

# Whether a file word came between the mode word (at $1) and the word
# being completed: its modifiers come before the files.
_quelm_files_begun() {
    local i
    for ((i = $1 + 1; i < COMP_CWORD; i++)); do
        [ "${COMP_WORDS[i]:0:2}" = -- ] || return 0
        # --output takes the next word.
        [ "${COMP_WORDS[i]}" = --output ] && ((i++))
    done
    return 1
}

_quelm() {
    local current=${COMP_WORDS[COMP_CWORD]}
    local i word mode= at=0
    # The first "--" word before a lone "--" decides; after the lone "--"
    # every word is a file name.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --) mode=files; break ;;
            --help | --version) COMPREPLY=(); return 0 ;;
            --export | --import | --check | --diff | --merge | --history | --restore)
                [ -n "$mode" ] || { mode=$word; at=$i; } ;;
        esac
    done
    if [ "$mode" != files ] && [ "${current:0:1}" = - ]; then
        local words='--'
        [ -n "$mode" ] ||
            words='--help --version --export --import --check --diff --merge --history --restore --'
        # A mode's own modifiers come right after the mode word.
        if ((at > 0)) && ! _quelm_files_begun "$at"; then
            local modifier given modifiers=
            case $mode in
                --export) modifiers='--compact' ;;
                --import) modifiers='--dry-run --output --force --json' ;;
                --check) modifiers='--json --quiet' ;;
                --diff | --history) modifiers='--json' ;;
            esac
            # Each one once.
            for modifier in $modifiers; do
                for ((i = at + 1; i < COMP_CWORD; i++)); do
                    [ "${COMP_WORDS[i]}" = "$modifier" ] && continue 2
                done
                words="$modifier $words"
            done
        fi
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$current")
        return 0
    fi
    # The number of a generation, as --history lists them, is no file.
    if [ "$mode" = --restore ] && ((COMP_CWORD == at + 1)); then
        COMPREPLY=()
        return 0
    fi
    # The editor takes a word beginning with '/' for a switch: an absolute
    # path is offered after a "--" of its own, which the completion puts in.
    if [ -z "$mode" ] && [ "${current:0:1}" = / ]; then
        local path found=()
        mapfile -t found < <(compgen -f -- "$current")
        if ((${#found[@]} > 0)); then
            # Quoted here, as "--" and the path are one reply.
            compopt +o filenames 2>/dev/null
            COMPREPLY=()
            for path in "${found[@]}"; do
                [ -d "$path" ] && path+=/
                COMPREPLY+=("-- $(printf '%q' "$path")")
            done
            # A folder goes on being completed: no blank after it.
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
            return 0
        fi
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$current")
}
complete -o filenames -F _quelm quelm
