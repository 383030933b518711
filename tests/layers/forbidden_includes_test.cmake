# The include check against slips it must catch: each case adds one include (or one file) to a
# fresh copy of src/ and expects the check to fail naming it; the copy as it is must pass.
# cmake -DSOURCE_ROOT=<project> -DSCRATCH=<scratch folder> -P forbidden_includes_test.cmake
cmake_minimum_required(VERSION 3.25)

# file to append to | header it includes ("..." unless in <>) | what the failure must say
set(cases
    "toolkit/backend.h|ui/numeric_spin_box.h|in layer ui, which toolkit may not use (only toolkit)"
    "store/value_text.cpp|platform/headless/headless_backend.h|in layer headless, which store may"
    "profile/profile.h|store/toolbox_position.h|which profile may not use (only profile, files)"
    "framework/settings_manager.cpp|store/position_store.h|is in layer store, which framework may"
    "platform/qt/qt_widgets.h|platform/win32/win32_text.h|is in layer win32, which qt may"
    "app/main.cpp|platform/qt/qt_backend.h|is in layer qt, which app may"
    "profile/profile.cpp|../toolkit/backend.h|\"../toolkit/backend.h\" is not a path from src/"
    "ui/numeric_picture.cpp|numeric_picture.h|\"numeric_picture.h\" is not a path from src/"
    "ui/numeric_spin_box.cpp|<profile/profile.h>|<profile/profile.h> is in layer profile, which ui"
    "files/posix/save.cpp|files/win32/system_file.h|is in the win32 half of layer files, which"
    "files/file_read.cpp|files/posix/system_file.h|is in the posix half of layer files, which only"
    "profile/profile.cpp|files/win32/system_file.h|is in the win32 half of layer files, which only"
    "files/file_system.h|profile/ini_text.h|in layer profile, which files may not use (only files)"
    "ui/detail/spin_steps.h||src/ui/detail/spin_steps.h: its folder is no layer")

function(check_copy expect_fault)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SCRATCH} -P
                          ${SOURCE_ROOT}/cmake/check_includes.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_fault STREQUAL "")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the unchanged copy of src/ fails the check:\n${output}")
    endif()
  else()
    string(FIND "${output}" "${expect_fault}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "expected a failure saying [${expect_fault}], got (${status}):\n${output}")
    endif()
  endif()
endfunction()

function(fresh_copy)
  file(REMOVE_RECURSE ${SCRATCH})
  file(COPY ${SOURCE_ROOT}/src DESTINATION ${SCRATCH})
endfunction()

fresh_copy()
check_copy("")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 included)
  list(GET fields 2 expect_fault)
  fresh_copy()
  if(included STREQUAL "")
    file(WRITE ${SCRATCH}/src/${file} "// A header in a folder of its own.\n#pragma once\n")
  else()
    if(NOT included MATCHES "^<")
      set(included "\"${included}\"")
    endif()
    file(APPEND ${SCRATCH}/src/${file} "#include ${included}\n")
  endif()
  check_copy("${expect_fault}")
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
