# The build's layering rules, checked over every source and header under src/ (also headers no
# target compiles on their own), naming each offending file. Run with -DSOURCE_DIR=<tree
# holding src/>.
# 1. Sources outside the Qt layer do not include Qt. Those targets do not link Qt, so such an
#    include already fails to compile where it is compiled; the check names the file at once.
# 2. A folder includes only itself and the folders listed before it in KEST_FOLDER_ORDER
#    (core/program.h, which sees them all, excepted both ways), so that the ground knows nothing
#    of what stands on it.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/source_layers.cmake)

file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT files)
set(qt_bad "")
set(order_bad "")
foreach(f IN LISTS files)
  file(RELATIVE_PATH rel ${SOURCE_DIR}/src ${f})
  kest_source_layer(${rel} layer)
  kest_layer_takes_qt(${layer} takes_qt)
  if(NOT takes_qt)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|Qt)")
    if(lines)
      list(APPEND qt_bad ${rel})
    endif()
  endif()

  kest_source_folder(${rel} folder)
  list(FIND KEST_FOLDER_ORDER "${folder}" rank)
  if(rank LESS 0 OR rel STREQUAL "core/program.h")
    continue()
  endif()
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(header STREQUAL "core/program.h")
      continue()
    endif()
    kest_source_folder(${header} used)
    list(FIND KEST_FOLDER_ORDER "${used}" used_rank)
    if(used_rank GREATER rank)
      string(APPEND order_bad "\n  ${rel} includes ${header}")
    endif()
  endforeach()
endforeach()

set(report "")
if(qt_bad)
  string(APPEND report "Qt include in logic source: ${qt_bad}\n")
endif()
if(order_bad)
  string(APPEND report "Include of a folder listed later in the folder order:${order_bad}\n")
endif()
if(report)
  message(FATAL_ERROR "${report}")
endif()
