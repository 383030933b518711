# The layers of src/ and what each may include: the one table that the build and its checks read.
#
# A layer is a folder of src/ and holds the files directly in it, and those of its sub-folders
# posix/ and win32/: the halves of what each system does its own way, which carry the same file
# names, never include each other, and are included by no file outside their half. Besides its own
# headers, a layer's
# files may include the headers of the layers it names, or single headers (a path ending in .h)
# where it may use no more of that layer. The build links each layer's library to the layers it
# names and gives it only their include roots (which carry what their own headers include), and
# cmake/check_includes.cmake holds every include of src/ to the table itself, in each build and as
# a test, so that a slip those roots let through fails too.
set(MORVANE_LAYERS)
macro(morvane_layer_rule name folder)
  list(APPEND MORVANE_LAYERS ${name})
  set(MORVANE_LAYER_${name}_FOLDER ${folder})
  set(MORVANE_LAYER_${name}_USES ${ARGN})
endmacro()

#                 layer      folder             may include
morvane_layer_rule(app       app                ui framework store toolkit profile files platform)
morvane_layer_rule(ui        ui                 framework store toolkit)
morvane_layer_rule(framework framework          toolkit profile files/write_result.h store/value_text.h)
morvane_layer_rule(store     store              profile files/write_result.h)
morvane_layer_rule(toolkit   toolkit)
morvane_layer_rule(profile   profile            files)
morvane_layer_rule(files     files)
morvane_layer_rule(platform  platform           toolkit)
morvane_layer_rule(headless  platform/headless  toolkit)
morvane_layer_rule(qt        platform/qt        platform toolkit)
morvane_layer_rule(win32     platform/win32     platform toolkit)

# The sub-folders of a layer that hold one system's half of it.
set(MORVANE_SYSTEM_HALVES posix win32)

# morvane_layer_of(<path> <variable> [<half variable>]): the layer whose folder, or one of whose
# system halves, holds a path of src/, or empty; and the half (posix, win32), or empty.
function(morvane_layer_of path variable)
  get_filename_component(folder ${path} DIRECTORY)
  set(found)
  set(half)
  foreach(layer IN LISTS MORVANE_LAYERS)
    if(folder STREQUAL MORVANE_LAYER_${layer}_FOLDER)
      set(found ${layer})
    endif()
  endforeach()
  if(NOT found)
    get_filename_component(parent "${folder}" DIRECTORY)
    get_filename_component(last "${folder}" NAME)
    foreach(layer IN LISTS MORVANE_LAYERS)
      if(parent STREQUAL MORVANE_LAYER_${layer}_FOLDER AND last IN_LIST MORVANE_SYSTEM_HALVES)
        set(found ${layer})
        set(half ${last})
      endif()
    endforeach()
  endif()
  set(${variable} ${found} PARENT_SCOPE)
  if(ARGC GREATER 2)
    set(${ARGV2} ${half} PARENT_SCOPE)
  endif()
endfunction()
