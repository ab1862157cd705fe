# Fails when a file of one layer includes a header of a layer above it, or
# of a folder that is no layer below it. The layers, bottom first:
#   platform                      terminals, files, the process
#   console, savedata             the console layer; the records and their tables
#   runstate                      the state of one run
#   screens                       the drawing and the keys of each screen
#   driver                        the main sequence, the command line, the program entry
# Terminals, file descriptors, signal handling and the process are the
# platform's alone: no other layer includes the system headers for them.
# Run with -DSOURCE_DIR=... (the tree to check).
cmake_minimum_required(VERSION 3.25)
set(may_include_platform platform)
set(may_include_console console platform)
set(may_include_savedata savedata platform)
set(may_include_runstate runstate savedata platform)
set(may_include_screens screens runstate console savedata platform)
set(may_include_driver driver screens runstate console savedata platform)

set(platform_only_headers
  "^(unistd|fcntl|termios|poll|signal|dirent|pwd|grp|curses|ncurses|ncursesw/.*|term|pty|sys/.*)\\.h$")

set(wrong "")
foreach(layer platform console savedata runstate screens driver)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.h"
       "${SOURCE_DIR}/${layer}/*.cpp")
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      set(folder "")
      if(header MATCHES "^([^/]+)/")
        set(folder "${CMAKE_MATCH_1}")
      endif()
      if(NOT folder IN_LIST may_include_${layer})
        string(REPLACE ";" ", " below "${may_include_${layer}}")
        string(APPEND wrong "  ${file} includes ${header} (${layer} may include only ${below})\n")
      endif()
    endforeach()
    if(NOT layer STREQUAL "platform")
      file(STRINGS "${SOURCE_DIR}/${file}" system_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
      foreach(line IN LISTS system_includes)
        string(REGEX REPLACE "^[^<]*<([^>]*)>.*$" "\\1" header "${line}")
        if(header MATCHES "${platform_only_headers}")
          string(APPEND wrong "  ${file} includes <${header}> (only platform sees terminals, files and the process)\n")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "Includes against the layering:\n${wrong}")
endif()
