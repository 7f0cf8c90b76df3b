# Fails when a platform area includes a header of an area above it, so that
# base < system < rc < gui < (shell, com) < the rest holds with no exception.
#
#   cmake -DPLATFORM_DIR=<folder laid out like platform/> -P PlatformLayers.cmake
#
# The ranks also follow the libraries: base to sync form the one `platform`
# library; net, xml, data, com/media and services are libraries (or programs)
# of their own that link `platform` and nothing of each other, so areas of one
# rank may not include each other either.

cmake_minimum_required(VERSION 3.20)

set(ranks base=0 system=1 rc=2 gui=3 shell=4 com=4 sync=5 net=5 xml=5 data=5 com/media=5 services=5)

function(area_of path out)  # path relative to PLATFORM_DIR
  if(path MATCHES "^com/media/")
    set(${out} com/media PARENT_SCOPE)
  else()
    string(REGEX MATCH "^[^/]+" area "${path}")
    set(${out} ${area} PARENT_SCOPE)
  endif()
endfunction()

function(rank_of area out)
  foreach(entry IN LISTS ranks)
    if(entry MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL area)
      set(${out} ${CMAKE_MATCH_2} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

if(NOT IS_DIRECTORY "${PLATFORM_DIR}")
  message(FATAL_ERROR "PLATFORM_DIR is not a folder: '${PLATFORM_DIR}'")
endif()
file(GLOB_RECURSE files RELATIVE "${PLATFORM_DIR}" "${PLATFORM_DIR}/*.h" "${PLATFORM_DIR}/*.cpp")
set(faults)
foreach(file IN LISTS files)
  area_of("${file}" area)
  rank_of("${area}" rank)
  if(rank STREQUAL "")
    list(APPEND faults "${file}: the area '${area}' has no rank here; give it one")
    continue()
  endif()
  file(STRINGS "${PLATFORM_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]platform/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "platform/([^\">]+)" _ "${line}")
    area_of("${CMAKE_MATCH_1}" target)
    if(target STREQUAL area)
      continue()
    endif()
    rank_of("${target}" target_rank)
    if(target_rank STREQUAL "" OR NOT target_rank LESS rank)
      list(APPEND faults "${file} (${area}) includes ${CMAKE_MATCH_1} (${target}), which is not below it")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Platform includes that run upward:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} platform files include only areas below their own")
