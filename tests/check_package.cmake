# Builds the Debian package with CPack from the package's build and checks
# it: the files it holds with their modes, its control fields, and lintian's
# verdict, where any error (E:) or warning (W:) fails the check.
# Run with -DBUILD_DIR=... -DOUT=... -DVERSION=... -DSOURCE_DIR=...
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(LINTIAN lintian REQUIRED)
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE packed OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB debs "${OUT}/quelm_*.deb")
list(LENGTH debs count)
if(NOT packed EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB: status ${packed}, packages: ${debs}\n${log}")
endif()

# Every file with the mode the install rules give it, whatever the umask
# of the clone it was built from.
execute_process(COMMAND "${DPKG_DEB}" --contents "${debs}" OUTPUT_VARIABLE contents
                RESULT_VARIABLE listed)
set(wanted
  "-rwxr-xr-x=./usr/bin/quelm"
  "-rw-r--r--=./usr/share/man/man1/quelm.1.gz"
  "-rw-r--r--=./usr/share/doc/quelm/copyright"
  "-rw-r--r--=./usr/share/doc/quelm/changelog.gz"
  "-rw-r--r--=./usr/share/bash-completion/completions/quelm"
  "-rw-r--r--=./usr/share/quelm/quelm-save.schema.json"
  "-rw-r--r--=./usr/share/quelm/quelm-import.schema.json")
foreach(entry IN LISTS wanted)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 mode)
  list(GET entry 1 path)
  string(REPLACE "." "\\." pattern "${path}")
  if(NOT listed EQUAL 0 OR NOT contents MATCHES "(^|\n)${mode} root/root [^\n]* ${pattern}\n")
    message(FATAL_ERROR "the package lacks ${path} with mode ${mode}:\n${contents}")
  endif()
endforeach()
if(contents MATCHES "(^|\n)d[^\n]*(---|--x|-w-)[ /][^\n]*\n")
  message(FATAL_ERROR "a folder of the package is not drwxr-xr-x:\n${contents}")
endif()

# Name, version, maintainer, section; the dependencies come from
# dpkg-shlibdeps (the libraries the editor links), not from a list: of
# ncurses only the terminfo library (libtinfo), no curses.
foreach(field "Package=^quelm$" "Version=^${VERSION}$" "Section=^utils$"
        "Maintainer=^QUELM developers <developers@quelm.invalid>$"
        "Depends=libacl1 .*libattr1 .*libc6 .*libtinfo6 " "Description=\n .*\n .*\n")
  string(REPLACE "=" ";" parts "${field}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  execute_process(COMMAND "${DPKG_DEB}" --field "${debs}" ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT value MATCHES "${expected}")
    message(FATAL_ERROR "the package's ${name} is '${value}', expected ${expected}")
  endif()
  if(name STREQUAL "Depends" AND value MATCHES "libncurses")
    message(FATAL_ERROR "the package depends on curses itself: '${value}'")
  endif()
endforeach()

# The changelog's latest entry is this version.
execute_process(COMMAND "${DPKG_DEB}" --fsys-tarfile "${debs}" COMMAND tar -xO ./usr/share/doc/quelm/changelog.gz
                COMMAND gzip -dc OUTPUT_VARIABLE changelog)
if(NOT changelog MATCHES "^quelm \\(${VERSION}\\) ")
  message(FATAL_ERROR "the changelog does not start with version ${VERSION}:\n${changelog}")
endif()

# Informational tags are shown but pass; errors and warnings fail.
execute_process(COMMAND "${LINTIAN}" --fail-on none --info --display-info "${debs}"
                RESULT_VARIABLE linted OUTPUT_VARIABLE tags ERROR_VARIABLE lintian_errors)
if(NOT linted EQUAL 0)
  message(FATAL_ERROR "lintian did not run: status ${linted}\n${tags}${lintian_errors}")
endif()
message("lintian on ${debs}:\n${tags}")
if(tags MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian reports errors or warnings:\n${tags}")
endif()
file(REMOVE_RECURSE "${OUT}")
