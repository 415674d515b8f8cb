# Which link target a file under src/ belongs to, found by folder and name so that adding a
# unit needs no edit to the build. `rel` is the path below src/.
#   app     main()
#   qt      *_view.{h,cpp} under ui/, and everything under ui/qt/, platform/qt/, fusion/sqlite/qt/
#   sqlite  the rest of fusion/sqlite/: the embedded installation, SQLite only
#   logic   everything else; free of Qt, not even QtCore
function(kest_source_layer rel out)
  if(rel MATCHES "^app/")
    set(layer app)
  elseif(rel MATCHES "^(ui/qt/|platform/qt/|fusion/sqlite/qt/)" OR rel MATCHES "^ui/.*_view\\.(h|cpp)$")
    set(layer qt)
  elseif(rel MATCHES "^fusion/sqlite/")
    set(layer sqlite)
  else()
    set(layer logic)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()
