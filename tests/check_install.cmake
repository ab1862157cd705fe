# Installs the build into a fresh prefix and checks what lands there: the
# program, runnable, and its manual page, which must format without warnings.
# Run with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
foreach(wanted bin/quelm share/man/man1/quelm.1 share/quelm/quelm-save.schema.json
        share/quelm/quelm-import.schema.json
        share/bash-completion/completions/quelm)
  if(NOT EXISTS "${PREFIX}/${wanted}")
    message(FATAL_ERROR "not installed: ${wanted}")
  endif()
endforeach()
# Headless, with no save file: the installed program runs and reports it.
execute_process(COMMAND "${PREFIX}/bin/quelm" WORKING_DIRECTORY "${PREFIX}"
                INPUT_FILE /dev/null RESULT_VARIABLE status OUTPUT_VARIABLE screen)
if(NOT status EQUAL 1 OR NOT screen MATCHES "^FATAL ERROR:  Unable to open SAVEGAME.WLD\n")
  message(FATAL_ERROR "installed quelm: status ${status}, screen:\n${screen}")
endif()
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND "${GROFF}" -man -ww -z "${PREFIX}/share/man/man1/quelm.1"
                  RESULT_VARIABLE formatted ERROR_VARIABLE warnings)
  if(NOT formatted EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "quelm.1 does not format cleanly:\n${warnings}")
  endif()
endif()
file(READ "${PREFIX}/share/man/man1/quelm.1" page)
foreach(section NAME SYNOPSIS OPTIONS "SAVED GAME SUMMARY KEYS" "PILOT DISPLAY KEYS" FILES "EXIT STATUS"
        BUGS AUTHORS "SEE ALSO")
  if(NOT page MATCHES "\\.SH \"?${section}\"?\n")
    message(FATAL_ERROR "quelm.1 lacks the section ${section}")
  endif()
endforeach()
