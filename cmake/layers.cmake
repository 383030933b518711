# The layers of src/ and what each may include: the one table that the build and its checks read.
#
# A layer is a folder of src/ and holds the files directly in it. Besides its own headers, a layer's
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
morvane_layer_rule(app       app                ui framework store toolkit profile platform)
morvane_layer_rule(ui        ui                 framework store toolkit)
morvane_layer_rule(framework framework          toolkit profile store/value_text.h)
morvane_layer_rule(store     store              profile)
morvane_layer_rule(toolkit   toolkit)
morvane_layer_rule(profile   profile)
morvane_layer_rule(platform  platform           toolkit)
morvane_layer_rule(headless  platform/headless  toolkit)
morvane_layer_rule(qt        platform/qt        platform toolkit)
morvane_layer_rule(win32     platform/win32     platform toolkit)

# morvane_layer_of(<path> <variable>): the layer whose folder holds a path of src/, or empty.
function(morvane_layer_of path variable)
  get_filename_component(folder ${path} DIRECTORY)
  set(found)
  foreach(layer IN LISTS MORVANE_LAYERS)
    if(folder STREQUAL MORVANE_LAYER_${layer}_FOLDER)
      set(found ${layer})
    endif()
  endforeach()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()
