# Which link target a file under src/ belongs to, found by folder and name so that adding a
# unit needs no edit to the build. `rel` is the path below src/.
#   app     main()
#   qt      *_view.{h,cpp} under ui/, and everything under ui/qt/, platform/qt/, fusion/sqlite/qt/
#   sqlite  the rest of fusion/sqlite/: the embedded installation, SQLite only (its dialect/ and
#           tsql/ folders included)
#   sample  sample/: the sample installation, built on the embedded installation and the setup
#   logic   everything else; free of Qt, not even QtCore
function(kest_source_layer rel out)
  if(rel MATCHES "^app/")
    set(layer app)
  elseif(rel MATCHES "^(ui/qt/|platform/qt/|fusion/sqlite/qt/)" OR rel MATCHES "^ui/.*_view\\.(h|cpp)$")
    set(layer qt)
  elseif(rel MATCHES "^fusion/sqlite/")
    set(layer sqlite)
  elseif(rel MATCHES "^sample/")
    set(layer sample)
  else()
    set(layer logic)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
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
