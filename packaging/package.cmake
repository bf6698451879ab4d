# The Debian package: `cpack -G DEB` in a build tree configured with the prefix /usr
# packs what `cmake --install` installs (scripts/package.sh does both). Also installs
# the copyright and the release notes where Debian keeps them.

# The release notes' date in the form Debian's changelog takes ("Wed, 16 Dec 2026 ...").
if(NOT MEMOCRYPT_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "MEMOCRYPT_RELEASE_DATE must be YYYY-MM-DD, not \"${MEMOCRYPT_RELEASE_DATE}\"")
endif()
execute_process(COMMAND date -u -R -d "${MEMOCRYPT_RELEASE_DATE}"
                OUTPUT_VARIABLE MEMOCRYPT_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in changelog @ONLY)
add_custom_command(
  OUTPUT changelog.gz
  COMMAND gzip -9 -n -c changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  COMMENT "Compressing the release notes")
add_custom_target(release_notes ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME memocrypt)
set(CPACK_PACKAGE_VENDOR "The memocrypt developers")
set(CPACK_PACKAGE_CONTACT "The memocrypt developers <memocrypt@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt and decrypt text with a password")
set(CPACK_PACKAGE_DESCRIPTION
    "memocrypt encrypts and decrypts text with a password, in two fixed formats:
a whole text as one line of Base64 (AES-256 in CBC under the SHA-256 of the
password), or every line as its own line of Base64 (RC4 under the SHA-1 of a
passphrase). Texts already made in these formats keep decrypting, byte for
byte.

The package holds the window, memocrypt, and the command-line tool,
memocrypt-cli, which streams inputs of any size for scripts. Neither format has
a salt, a slow key derivation or authentication: for new secrets, prefer a tool
that has them.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Libraries come from dpkg-shlibdeps. Qt's platform plugins are loaded at run time, so
# it cannot see them: without them the window cannot open. The SVG plugin draws the
# window's icon, the Nanum font the Hangul captions, and Qt's translations put its own
# buttons (OK, Cancel) in Korean for the Korean window; the window runs without them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-nanum, libqt6svg6, qt6-translations-l10n")

include(CPack)
