# Fails when two resource headers of the main program give one string id a
# name each, or one name two numbers: an id that several features use lives
# in vorbel_strings.rh, once.
#
#   cmake -DRESOURCES_DIR=<folder with include/ and vorbel/> -P StringIds.cmake
#
# The headers are those the main program's scripts include, and what they
# include in turn.

cmake_minimum_required(VERSION 3.20)

file(GLOB scripts "${RESOURCES_DIR}/vorbel/*.rc")
set(pending)
foreach(script IN LISTS scripts)
  file(STRINGS "${script}" lines REGEX "^#include \"[^\"]+\\.rh\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    list(APPEND pending "${header}")
  endforeach()
endforeach()
set(headers)
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST headers OR NOT EXISTS "${RESOURCES_DIR}/include/${header}")
    continue()
  endif()
  list(APPEND headers "${header}")
  file(STRINGS "${RESOURCES_DIR}/include/${header}" lines REGEX "^#include \"[^\"]+\\.rh\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" nested "${line}")
    list(APPEND pending "${nested}")
  endforeach()
endwhile()

set(faults)
foreach(header IN LISTS headers)
  file(STRINGS "${RESOURCES_DIR}/include/${header}" defines REGEX "^#define[ \t]+IDS_[A-Z0-9_]+[ \t]+[0-9]+")
  foreach(define IN LISTS defines)
    string(REGEX MATCH "^#define[ \t]+(IDS_[A-Z0-9_]+)[ \t]+([0-9]+)" _ "${define}")
    set(name ${CMAKE_MATCH_1})
    set(number ${CMAKE_MATCH_2})
    if(DEFINED number_${number} AND NOT number_${number} STREQUAL "${name} (${header})")
      list(APPEND faults "${number} is ${number_${number}} and ${name} (${header})")
    endif()
    if(DEFINED name_${name} AND NOT name_${name} STREQUAL "${number}")
      list(APPEND faults "${name} is ${name_${name}} and ${number} (${header})")
    endif()
    set(number_${number} "${name} (${header})")
    set(name_${name} "${number}")
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "String ids defined twice; move them to vorbel_strings.rh:\n  ${text}")
endif()
list(LENGTH headers count)
message(STATUS "${count} resource headers give each string id one name")
