# bash completion for memocrypt-cli                                 -*- shell-script -*-

# The code page names iconv knows: one per line, or comma-separated, each ending in //.
_memocrypt_cli_encodings()
{
    iconv --list 2>/dev/null | tr ',' '\n' | sed 's/^ *//; s,//$,,' | grep -v '^$'
}

_memocrypt_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command='' word i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            encrypt | decrypt | reencrypt | selftest)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done

    # The value of an option, given as "--option=value" or as the next word.
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    elif [[ $cur == = ]]; then
        cur=''
    elif [[ $prev == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    if [[ -n $command && $command != selftest ]]; then
        case $prev in
            -i | --in | -o | --out | --password-file | --new-password-file)
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -- "$cur"))
                return
                ;;
            --password-env | --new-password-env)
                COMPREPLY=($(compgen -e -- "$cur"))
                return
                ;;
            --password-fd | --new-password-fd)
                COMPREPLY=($(compgen -W '0 3 4 5 6 7 8 9' -- "$cur"))
                return
                ;;
            --work-factor)
                COMPREPLY=($(compgen -W '10 11 12 13 14 15 16 17 18 19 20 21 22' -- "$cur"))
                return
                ;;
            --encoding)
                local IFS=$'\n'
                COMPREPLY=($(compgen -W "$(_memocrypt_cli_encodings)" -- "$cur"))
                return
                ;;
        esac
    fi

    local options
    case $command in
        '') options='encrypt decrypt reencrypt selftest -h --help --version' ;;
        selftest) options='-h --help' ;;
        encrypt | decrypt | reencrypt)
            options='--lines -i --in -o --out --password-file --password-env --password-fd
                     --encoding -q --quiet -h --help'
            [[ $command != reencrypt ]] && options+=' --age --crlf'
            [[ $command != encrypt ]] && options+=' --lenient --force'
            [[ $command == decrypt ]] && options+=' --binary'
            [[ $command != decrypt ]] && options+=' --work-factor --no-armor'
            [[ $command == reencrypt ]] &&
                options+=' --new-password-file --new-password-env --new-password-fd --same-password --keep-bytes'
            # Options already given are not offered again; one password source excludes the others.
            for ((i = 1; i < COMP_CWORD; i++)); do
                word=${COMP_WORDS[i]%%=*}
                case $word in
                    --password-file | --password-env | --password-fd)
                        options=${options//--password-file/}
                        options=${options//--password-env/}
                        options=${options//--password-fd/}
                        ;;
                    -i | --in) options=${options//--in/} options=${options//-i /} ;;
                    -o | --out) options=${options//--out/} options=${options//-o /} ;;
                    -q | --quiet) options=${options//--quiet/} options=${options//-q /} ;;
                    --new-password-file | --new-password-env | --new-password-fd | --same-password)
                        options=${options//--new-password-file/}
                        options=${options//--new-password-env/}
                        options=${options//--new-password-fd/}
                        options=${options//--same-password/}
                        ;;
                    --lines | --age | --encoding | --crlf | --lenient | --binary | --force | --work-factor | \
                        --no-armor | --keep-bytes) options=${options//$word/} ;;
                esac
            done
            ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _memocrypt_cli memocrypt-cli

# ex: filetype=sh
