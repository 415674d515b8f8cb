# Sources outside the Qt layer must not include Qt. Those targets do not link Qt, so such an
# include already fails to compile where it is compiled; this check also covers headers that
# only Qt code includes, and names the file at once. Run with -DSOURCE_DIR=<tree holding src/>.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/source_layers.cmake)

file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(bad "")
foreach(f IN LISTS files)
  file(RELATIVE_PATH rel ${SOURCE_DIR}/src ${f})
  kest_source_layer(${rel} layer)
  if(layer STREQUAL "app" OR layer STREQUAL "qt")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|Qt)")
  if(lines)
    list(APPEND bad ${rel})
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "Qt include in logic source: ${bad}")
endif()
