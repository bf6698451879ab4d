# fish completion for memocrypt-cli

# The code page names iconv knows: one per line, or comma-separated, each ending in //.
function __memocrypt_cli_encodings
    iconv --list 2>/dev/null | string split ',' | string trim | string replace -r '//$' '' | string match -v ''
end

set -l commands encrypt decrypt reencrypt selftest
set -l cipher "__fish_seen_subcommand_from encrypt decrypt reencrypt"
set -l writes_age "__fish_seen_subcommand_from encrypt reencrypt"
set -l reencrypt "__fish_seen_subcommand_from reencrypt"
set -l decrypt "__fish_seen_subcommand_from decrypt"

complete -c memocrypt-cli -f
complete -c memocrypt-cli -s h -l help -d 'Print the help and exit'
complete -c memocrypt-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Print the version and exit'
complete -c memocrypt-cli -n "not __fish_seen_subcommand_from $commands" -a encrypt -d 'Encrypt the input'
complete -c memocrypt-cli -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'Decrypt the input'
complete -c memocrypt-cli -n "not __fish_seen_subcommand_from $commands" -a reencrypt -d 'Move an old text to an age text'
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
complete -c memocrypt-cli -n "__fish_seen_subcommand_from encrypt decrypt" -l age -d 'An age text under a passphrase'
complete -c memocrypt-cli -n "__fish_seen_subcommand_from reencrypt" -l lenient -d 'Skip what is not Base64 in the old text'
complete -c memocrypt-cli -n "__fish_seen_subcommand_from reencrypt" -l force -d 'Empty an existing output file when the input holds no cipher text'
complete -c memocrypt-cli -n $writes_age -l work-factor -x -a '10 11 12 13 14 15 16 17 18 19 20 21 22' -d 'The work factor, log2 of scrypt cost'
complete -c memocrypt-cli -n $writes_age -l no-armor -d 'The binary form of an age text'
complete -c memocrypt-cli -n $reencrypt -l new-password-file -r -F -d 'The new passphrase is the first line of FILE'
complete -c memocrypt-cli -n $reencrypt -l new-password-env -x -a '(set --names --export)' -d 'The new passphrase is the value of variable VAR'
complete -c memocrypt-cli -n $reencrypt -l new-password-fd -x -d 'The new passphrase is the first line read from descriptor N'
complete -c memocrypt-cli -n $reencrypt -l same-password -d 'The new passphrase is the old password'
complete -c memocrypt-cli -n $reencrypt -l keep-bytes -d 'Keep the decrypted bytes exactly'
