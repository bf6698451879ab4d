# The rungs of the hardware paths, from the bottom: each names the MEMOCRYPT_CPU setting
# (crypto/cpu.h) that stops the machine at it, and the primitives that take a path of
# their own there. Each test program built with memocrypt_test_on_cpu_rungs runs once
# more per rung, only the suites that cover one of the rung's primitives
# (MEMOCRYPT_CPU_PATHS beside the suite, tests/support/cpu_paths.h). A rung this
# machine does not reach is skipped. The top rung is the machine as it is: the ordinary
# run of every test. A new hardware path is one more primitive on its rung here.
#
#                  rung      MEMOCRYPT_CPU  primitives with a path of their own there
memocrypt_cpu_rung(portable  "portable"     aes sha base64 textcheck chacha20 poly1305)
memocrypt_cpu_rung(ssse3     "-aesni"       aes)      # AES by vector permutes, without AES-NI
memocrypt_cpu_rung(sse       "-avx2"        aes sha)  # AES-NI (the 8-block CBC decryption), SHA-NI
memocrypt_cpu_rung(avx2      "-avx512"      base64 textcheck chacha20 poly1305)
memocrypt_cpu_rung(avx512    "-vaes"        textcheck)
memocrypt_cpu_rung(vaes      ""             aes)      # the 16-block CBC decryption
