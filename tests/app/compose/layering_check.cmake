cmake_minimum_required(VERSION 3.25)
# Checks the app's include graph against its layers: app/shell includes no header of a feature
# area, and an area includes another area's header only along an edge its link line declares.
# Run as: cmake -DSOURCE_DIR=<repo> -P layering_check.cmake
set(areas activities home clipboard productivity agents mailcodes settings calls)
# The edges app/CMakeLists.txt links; nothing else may cross.
set(allowed_mailcodes agents clipboard)

set(failures "")
foreach(dir shell compose ${areas})
  file(GLOB_RECURSE files ${SOURCE_DIR}/app/${dir}/*.h ${SOURCE_DIR}/app/${dir}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"app/[a-z]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"app/([a-z]+)/.*" "\\1" target "${line}")
      if(target STREQUAL dir OR target STREQUAL "shell" OR dir STREQUAL "compose")
        continue()
      endif()
      if(dir STREQUAL "shell" OR NOT target IN_LIST allowed_${dir})
        string(APPEND failures "  ${file}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "includes that cross the app's layers:\n${failures}")
endif()
