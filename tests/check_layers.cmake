# Fails when a file of one layer includes a header of a layer above it, or
# of a folder that is no layer below it. The layers, bottom first:
#   platform                      the screen model, the headless front end, the process
#   files, terminal               file access and safe saving; the curses front end
#   web                           the page's front end: its console and its file layer
#   console, savedata             the console layer; the records and their tables
#   runstate                      the state of one run
#   screens, textmodes            the drawing and the keys of each screen; the
#                                 text modes' work on the field model
#   driver                        the main sequence, the command line, the program entry
# files, terminal and web never include each other, nor do screens and textmodes;
# textmodes draws nothing and knows no run state, so it sees neither the
# console layer nor runstate. Above them only the driver sees the front ends
# and the file layer's internals; the other layers share one header of
# files, the FileAccess interface.
# Terminals, file descriptors, signal handling and the process belong to
# platform, files and terminal: no other layer includes the system headers
# for them.
# The portable core builds with any C++20 compiler and library, for any
# front end: savedata, console, runstate, screens and textmodes; platform
# but for platform/posix; the file layer's interface; of driver the main
# sequence and the command line it reads (with after_run.h, whose hints the
# command line gives). It includes its own headers, the C and C++ standard
# headers and nlohmann-json, nothing else. The POSIX part (platform/posix,
# the rest of files, terminal) and the rest of driver include what they
# need.
# Run with -DSOURCE_DIR=... (the tree to check).
cmake_minimum_required(VERSION 3.25)
set(layers platform files terminal web console savedata runstate screens textmodes driver)
set(system_layers platform files terminal)
set(may_include_platform platform)
set(may_include_files files platform)
set(may_include_terminal terminal platform)
set(may_include_web web platform)
set(may_include_console console platform)
set(may_include_savedata savedata platform)
set(may_include_runstate runstate savedata platform)
set(may_include_screens screens runstate console savedata platform)
set(may_include_textmodes textmodes savedata platform)
set(may_include_driver driver screens textmodes runstate console savedata files terminal web
  platform)
# Headers that every layer above the file layer may include.
set(shared_headers files/file_access.h)

set(platform_only_headers
  "^(unistd|fcntl|termios|poll|signal|dirent|pwd|grp|curses|ncurses|ncursesw/.*|term|pty|sys/.*)\\.h$")

# The portable core, as patterns of names in the tree.
set(core_names
  "^(savedata|console|runstate|screens|textmodes|platform)/[^/]+\\.(h|cpp)$"
  "^files/file_access\\.h$"
  "^driver/(main_sequence|command_line)\\.(h|cpp)$"
  "^driver/after_run\\.h$")
set(standard_headers
  "^(algorithm|any|array|atomic|barrier|bit|bitset|charconv|chrono|compare|complex|concepts|condition_variable|coroutine|deque|exception|execution|filesystem|format|forward_list|fstream|functional|future|initializer_list|iomanip|ios|iosfwd|iostream|istream|iterator|latch|limits|list|locale|map|memory|memory_resource|mutex|new|numbers|numeric|optional|ostream|queue|random|ranges|ratio|regex|scoped_allocator|semaphore|set|shared_mutex|source_location|span|sstream|stack|stdexcept|stop_token|streambuf|string|string_view|syncstream|system_error|thread|tuple|type_traits|typeindex|typeinfo|unordered_map|unordered_set|utility|valarray|variant|vector|version)$"
  "^c(assert|ctype|errno|fenv|float|inttypes|limits|locale|math|setjmp|signal|stdarg|stddef|stdint|stdio|stdlib|string|time|uchar|wchar|wctype)$"
  "^(assert|ctype|errno|fenv|float|inttypes|iso646|limits|locale|math|setjmp|signal|stdarg|stddef|stdint|stdio|stdlib|string|time|uchar|wchar|wctype)\\.h$"
  "^nlohmann/json(_fwd)?\\.hpp$")

# Sets `result` to whether `name` matches one of the `patterns`.
function(matches_any name patterns result)
  foreach(pattern IN LISTS ${patterns})
    if(name MATCHES "${pattern}")
      set(${result} ON PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} OFF PARENT_SCOPE)
endfunction()

set(wrong "")
set(unportable "")
set(core "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.h"
       "${SOURCE_DIR}/${layer}/*.cpp")
  list(SORT files)
  foreach(file IN LISTS files)
    matches_any("${file}" core_names core_file)
    if(core_file)
      list(APPEND core "${file}")
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      set(folder "")
      if(header MATCHES "^([^/]+)/")
        set(folder "${CMAKE_MATCH_1}")
      endif()
      matches_any("${header}" core_names core_header)
      if(NOT folder IN_LIST may_include_${layer}
         AND NOT (header IN_LIST shared_headers AND NOT layer IN_LIST system_layers))
        string(REPLACE ";" ", " below "${may_include_${layer}}")
        string(APPEND wrong "  ${file} includes ${header} (${layer} may include only ${below})\n")
      elseif(core_file AND NOT core_header)
        string(APPEND unportable "  ${file} includes ${header} (the portable core includes only its own headers)\n")
      endif()
    endforeach()
    file(STRINGS "${SOURCE_DIR}/${file}" system_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line IN LISTS system_includes)
      string(REGEX REPLACE "^[^<]*<([^>]*)>.*$" "\\1" header "${line}")
      matches_any("${header}" standard_headers standard)
      if(NOT layer IN_LIST system_layers AND header MATCHES "${platform_only_headers}")
        string(APPEND wrong "  ${file} includes <${header}> (only platform, files and terminal see terminals, files and the process)\n")
      elseif(core_file AND NOT standard)
        string(APPEND unportable "  ${file} includes <${header}> (the portable core sees only the C and C++ standard libraries and nlohmann-json)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

set(report "")
if(NOT wrong STREQUAL "")
  string(APPEND report "Includes against the layering:\n${wrong}")
endif()
if(NOT unportable STREQUAL "")
  string(APPEND report "Includes outside the portable core:\n${unportable}")
endif()
if(NOT report STREQUAL "")
  message(FATAL_ERROR "${report}")
endif()

# What the core holds, for whoever builds another front end on it.
list(LENGTH core core_count)
string(REPLACE ";" " " core_files "${core}")
message(STATUS "The portable core, ${core_count} files: ${core_files}")
