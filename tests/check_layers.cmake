# Fails when a file of one layer includes a header of a layer above it, or
# of a folder that is no layer below it. The layers, bottom first:
#   platform                      the screen model, the headless front end, the process
#   files, terminal               file access and safe saving; the curses front end
#   console, savedata             the console layer; the records and their tables
#   runstate                      the state of one run
#   screens, textmodes            the drawing and the keys of each screen; the
#                                 text modes' work on the field model
#   driver                        the main sequence, the command line, the program entry
# files and terminal never include each other, nor do screens and textmodes;
# textmodes draws nothing and knows no run state, so it sees neither the
# console layer nor runstate. Above them only the driver sees the terminal
# and the file layer's internals; the other layers share one header of
# files, the FileAccess interface.
# Terminals, file descriptors, signal handling and the process belong to
# platform, files and terminal: no other layer includes the system headers
# for them.
# Run with -DSOURCE_DIR=... (the tree to check).
cmake_minimum_required(VERSION 3.25)
set(layers platform files terminal console savedata runstate screens textmodes driver)
set(system_layers platform files terminal)
set(may_include_platform platform)
set(may_include_files files platform)
set(may_include_terminal terminal platform)
set(may_include_console console platform)
set(may_include_savedata savedata platform)
set(may_include_runstate runstate savedata platform)
set(may_include_screens screens runstate console savedata platform)
set(may_include_textmodes textmodes savedata platform)
set(may_include_driver driver screens textmodes runstate console savedata files terminal platform)
# Headers that every layer above the file layer may include.
set(shared_headers files/file_access.h)

set(platform_only_headers
  "^(unistd|fcntl|termios|poll|signal|dirent|pwd|grp|curses|ncurses|ncursesw/.*|term|pty|sys/.*)\\.h$")

set(wrong "")
foreach(layer IN LISTS layers)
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
      if(NOT folder IN_LIST may_include_${layer}
         AND NOT (header IN_LIST shared_headers AND NOT layer IN_LIST system_layers))
        string(REPLACE ";" ", " below "${may_include_${layer}}")
        string(APPEND wrong "  ${file} includes ${header} (${layer} may include only ${below})\n")
      endif()
    endforeach()
    if(NOT layer IN_LIST system_layers)
      file(STRINGS "${SOURCE_DIR}/${file}" system_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
      foreach(line IN LISTS system_includes)
        string(REGEX REPLACE "^[^<]*<([^>]*)>.*$" "\\1" header "${line}")
        if(header MATCHES "${platform_only_headers}")
          string(APPEND wrong "  ${file} includes <${header}> (only platform, files and terminal see terminals, files and the process)\n")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "Includes against the layering:\n${wrong}")
endif()
