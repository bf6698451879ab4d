# fish completion for memocrypt-cli

# The code page names iconv knows: one per line, or comma-separated, each ending in //.
function __memocrypt_cli_encodings
    iconv --list 2>/dev/null | string split ',' | string trim | string replace -r '//$' '' | string match -v ''
end

set -l commands encrypt decrypt selftest
set -l cipher "__fish_seen_subcommand_from encrypt decrypt"
set -l decrypt "__fish_seen_subcommand_from decrypt"

complete -c memocrypt-cli -f
complete -c memocrypt-cli -s h -l help -d 'Print the help and exit'
complete -c memocrypt-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Print the version and exit'
complete -c memocrypt-cli -n "not __fish_seen_subcommand_from $commands" -a encrypt -d 'Encrypt the input'
complete -c memocrypt-cli -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'Decrypt the input'
complete -c memocrypt-cli -n "not __fish_seen_subcommand_from $commands" -a selftest -d "Run every algorithm's self-test"

complete -c memocrypt-cli -n $cipher -l lines -d 'Line by line instead of the whole text'
complete -c memocrypt-cli -n $cipher -s i -l in -r -F -d 'Input file (default: standard input)'
complete -c memocrypt-cli -n $cipher -s o -l out -r -F -d 'Output file, replaced only on success'
complete -c memocrypt-cli -n $cipher -l password-file -r -F -d 'The password is the first line of FILE'
complete -c memocrypt-cli -n $cipher -l password-env -x -a '(set --names --export)' -d 'The password is the value of variable VAR'
complete -c memocrypt-cli -n $cipher -l password-fd -x -d 'The password is the first line read from descriptor N'
complete -c memocrypt-cli -n $cipher -l encoding -x -a '(__memocrypt_cli_encodings)' -d 'Code page of the plain text and the password'
complete -c memocrypt-cli -n $cipher -s q -l quiet -d 'No progress display'
complete -c memocrypt-cli -n "__fish_seen_subcommand_from encrypt" -l crlf -d 'LF line ends become CR LF first, as the window joins lines'
complete -c memocrypt-cli -n $decrypt -l crlf -d 'CR LF line ends of the decrypted text become LF'
complete -c memocrypt-cli -n $decrypt -l lenient -d 'Skip what is not Base64 instead of stopping'
complete -c memocrypt-cli -n $decrypt -l binary -d 'Write the decrypted bytes as they are'
complete -c memocrypt-cli -n $decrypt -l force -d 'Empty an existing output file when the input holds no cipher text'
