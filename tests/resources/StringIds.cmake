# Fails when two resource headers of the main program give one string id a
# name each, or one name two numbers: an id that several features use lives
# in vorbel_strings.rh, once. With SOURCES_DIR it fails too when the code
# under that folder names a string id itself instead of taking it from a
# resource header.
#
#   cmake -DRESOURCES_DIR=<folder with include/ and vorbel/>
#         [-DSOURCES_DIR=<folder> -DSOURCE_FOLDERS=<folder;...>] -P StringIds.cmake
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

# A string id named in code: IDS_ given a number (a constant, an enumerator
# or a macro), or a UINT constant in the string table's range.
if(SOURCES_DIR)
  set(named_in_code)
  foreach(folder IN LISTS SOURCE_FOLDERS)
    file(GLOB_RECURSE sources "${SOURCES_DIR}/${folder}/*.h" "${SOURCES_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" lines REGEX
           "IDS_[A-Z0-9_]+[ \t]*=[ \t]*[0-9]|#define[ \t]+IDS_[A-Z0-9_]+[ \t]+[0-9]|UINT[ \t]+[A-Za-z0-9_]+[ \t]*=[ \t]*65[0-9][0-9][0-9]")
      file(RELATIVE_PATH name "${SOURCES_DIR}" "${source}")
      foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        list(APPEND named_in_code "${name}: ${line}")
      endforeach()
    endforeach()
  endforeach()
  if(named_in_code)
    list(JOIN named_in_code "\n  " text)
    message(FATAL_ERROR "String ids named in code; name them in a resource header:\n  ${text}")
  endif()
endif()
list(LENGTH headers count)
message(STATUS "${count} resource headers give each string id one name")
