# Makes the translated man pages of one language from the English sources and
# man/po/<LANG>.po, puts in the version, the date and the SECURITY text as the English
# pages get them, and folds their lines. po4a keeps only a page whose text is translated
# in full (no string untranslated or fuzzy), so an English page that gained text fails
# the build until the po catches up.
# Run by data/CMakeLists.txt:
#   cmake -DPO4A=... -DSOURCE_DIR=... -DWORK_DIR=... -DOUTPUT_DIR=... -DLANG=ko
#         -DPAGES=memocrypt-cli.1,memocrypt.1 -D<the pages' variables>... -P translate.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" PAGES "${PAGES}")

# A page kept from an earlier run would hide a page po4a now refuses.
file(REMOVE_RECURSE "${WORK_DIR}/${LANG}")
foreach(page IN LISTS PAGES)
  file(REMOVE "${OUTPUT_DIR}/${page}")
endforeach()
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${PO4A}" --no-update --srcdir "${SOURCE_DIR}" --destdir "${WORK_DIR}" "${SOURCE_DIR}/data/man/po4a.cfg"
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
set(translated "${WORK_DIR}/${LANG}/security.man")
foreach(page IN LISTS PAGES)
  list(APPEND translated "${WORK_DIR}/${LANG}/${page}.in")
endforeach()
foreach(file IN LISTS translated)
  if(NOT status EQUAL 0 OR NOT EXISTS "${file}")
    message(FATAL_ERROR
      "The ${LANG} man pages are behind the English ones:\n${said}"
      "Bring data/man/po/${LANG}.po up to date with\n"
      "  po4a --no-translations data/man/po4a.cfg\n"
      "(from the top of the tree) and translate what it marks new or fuzzy.")
  endif()
endforeach()

# The SECURITY text without the note po4a puts at the top of every file it writes.
file(READ "${WORK_DIR}/${LANG}/security.man" MEMOCRYPT_MAN_SECURITY)
string(REGEX REPLACE "^(\\.\\\\\"[^\n]*\n)+" "" MEMOCRYPT_MAN_SECURITY "${MEMOCRYPT_MAN_SECURITY}")
string(STRIP "${MEMOCRYPT_MAN_SECURITY}" MEMOCRYPT_MAN_SECURITY)
# Then folded to the line length the man page lints accept (see fold.pl).
find_program(PERL perl REQUIRED)
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
foreach(page IN LISTS PAGES)
  configure_file("${WORK_DIR}/${LANG}/${page}.in" "${WORK_DIR}/${LANG}/${page}" @ONLY)
  execute_process(COMMAND "${PERL}" "${CMAKE_CURRENT_LIST_DIR}/fold.pl"
                  INPUT_FILE "${WORK_DIR}/${LANG}/${page}" OUTPUT_FILE "${OUTPUT_DIR}/${page}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
