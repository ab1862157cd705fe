# Builds the Debian package with CPack from the build and checks what it
# holds: the program and its manual page under /usr, its name, version and
# the terminal descriptions it needs.
# Run with -DBUILD_DIR=... -DOUT=... -DVERSION=...
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message("dpkg-deb not found: no Debian package to check")
  return()
endif()
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE packed OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB debs "${OUT}/quelm_*.deb")
list(LENGTH debs count)
if(NOT packed EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB: status ${packed}, packages: ${debs}\n${log}")
endif()
execute_process(COMMAND "${DPKG_DEB}" --contents "${debs}" OUTPUT_VARIABLE contents RESULT_VARIABLE listed)
foreach(wanted ./usr/bin/quelm ./usr/share/man/man1/quelm.1)
  if(NOT listed EQUAL 0 OR NOT contents MATCHES " ${wanted}\n")
    message(FATAL_ERROR "the package lacks ${wanted}:\n${contents}")
  endif()
endforeach()
foreach(field "Package=quelm" "Version=${VERSION}" "Depends=.*ncurses-base")
  string(REPLACE "=" ";" parts "${field}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  execute_process(COMMAND "${DPKG_DEB}" --field "${debs}" ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT value MATCHES "^${expected}")
    message(FATAL_ERROR "the package's ${name} is '${value}', expected ${expected}")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
