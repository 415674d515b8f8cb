# Which link target a file under src/ belongs to, found by folder and name so that adding a
# unit needs no edit to the build. `rel` is the path below src/. Each target links only the
# targets of the folders its own folders may include (KEST_FOLDER_ORDER below), so that the link
# graph states the layers as the include check does:
#   ground            base/, platform/, fusion/: what knows nothing of KestSync
#   ground_qt         platform/qt/: the platform's ports that Qt provides
#   fusion_sqlite     fusion/sqlite/: the embedded installation, SQLite only (its dialect/ and
#                     tsql/ folders included); stands on the ground
#   fusion_sqlite_qt  fusion/sqlite/qt/: the embedded installation's library chooser
#   logic             core/ up to ui/: KestSync itself, free of Qt, not even QtCore; stands on
#                     the ground
#   qt                *_view.{h,cpp} under ui/, and everything under ui/qt/: the Qt views
#   sample            sample/: the sample installation, built on the embedded installation and
#                     the setup
#   app               main()
# Qt may be included in app and in the targets whose name ends in qt.
function(kest_source_layer rel out)
  if(rel MATCHES "^app/")
    set(layer app)
  elseif(rel MATCHES "^platform/qt/")
    set(layer ground_qt)
  elseif(rel MATCHES "^fusion/sqlite/qt/")
    set(layer fusion_sqlite_qt)
  elseif(rel MATCHES "^ui/qt/" OR rel MATCHES "^ui/.*_view\\.(h|cpp)$")
    set(layer qt)
  elseif(rel MATCHES "^fusion/sqlite/")
    set(layer fusion_sqlite)
  elseif(rel MATCHES "^(base|platform|fusion)/")
    set(layer ground)
  elseif(rel MATCHES "^sample/")
    set(layer sample)
  else()
    set(layer logic)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# Whether a file of `layer` may include Qt.
function(kest_layer_takes_qt layer out)
  if(layer STREQUAL "app" OR layer MATCHES "qt$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The folders of src/ from the ground up. A file may include headers of its own folder and of
# the folders before it, never of one after it; core/program.h, the program's state, is the one
# header that sees every subsystem and may be included from anywhere. A qt/ subfolder belongs
# to the folder that holds it. ui/ holds what both kinds of window build on (control models,
# key codes, the Qt port and view helpers). The embedded installation stands on its two engines:
# fusion/sqlite/dialect/ reads SQL Server statements and rewrites them for SQLite, and
# fusion/sqlite/tsql/ runs Transact-SQL triggers, reading their statements with the dialect's
# tokenizer. queue_table/ names the rows of the queue table for the queue processor and the
# setup alike.
set(KEST_FOLDER_ORDER base platform fusion fusion/sqlite/dialect fusion/sqlite/tsql fusion/sqlite
  core queue_table rowcopy handlers queue setup run ui ui/main ui/dialogs sample app)

# The folder of KEST_FOLDER_ORDER that `path` (below src/) lies in, or "" for none.
function(kest_source_folder path out)
  string(REGEX REPLACE "/qt/" "/" path "${path}")
  set(found "")
  set(best 0)
  foreach(folder IN LISTS KEST_FOLDER_ORDER)
    string(LENGTH "${folder}" n)
    if(n GREATER best)
      string(FIND "${path}" "${folder}/" at)
      if(at EQUAL 0)
        set(found ${folder})
        set(best ${n})
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
