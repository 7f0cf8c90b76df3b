# Run after a test executable is built (cmake -P): lists its tests and writes
# a ctest file that runs each GoogleTest suite as one ctest test, so that a
# suite's tests share one process start instead of paying one each.
#   -D TEST_EXECUTABLE=<path> -D CTEST_FILE=<path> -D TEST_TIMEOUT=<s>
#   -D TEST_ENVIRONMENT=<var=value|...> -D SEPARATE=<suite|...>
#   [-D TSAN_OPTIONS=<options>]: put before the caller's own TSAN_OPTIONS
# The suites named in SEPARATE run one process a test, as tests whose process
# does not survive a test cleanly need.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} could not list its tests:\n${listing}")
endif()
string(REPLACE "|" ";" TEST_ENVIRONMENT "${TEST_ENVIRONMENT}")
string(REPLACE ";" "," listing "${listing}")  # only the lines matter, not the parameters they show
string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE "|" ";" SEPARATE "${SEPARATE}")
set(content "")
set(separate FALSE)
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with '.', possibly followed
  # by a comment naming a type parameter; their tests follow indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND SEPARATE "${suite}" index)
    set(separate FALSE)
    if(index GREATER -1)
      set(separate TRUE)
      continue()
    endif()
    set(name "${suite}")
    set(filter "${suite}.*")
  elseif(separate AND line MATCHES "^  ([A-Za-z0-9_/]+)")
    set(name "${suite}.${CMAKE_MATCH_1}")
    set(filter "${name}")
  else()
    continue()
  endif()
  string(APPEND content
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT}")
  if(TEST_ENVIRONMENT)
    string(APPEND content " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==]")
  endif()
  if(TSAN_OPTIONS)
    string(APPEND content " ENVIRONMENT_MODIFICATION [==[TSAN_OPTIONS=string_prepend:${TSAN_OPTIONS}:]==]")
  endif()
  # A fresh build folder has no record of how long suites took, and ctest
  # would start the long ones (whole programs, desktops, servers) last, where
  # they alone hold up the end of the run.
  if(name MATCHES "^(EndToEnd|[A-Za-z]*Desktop|Transports/|Rapi|QuickEntryProcess|SyncSession|MainProgram)")
    string(APPEND content " COST 100")
  endif()
  # Each desktop suite runs its own X server, program and mouse; all of them
  # at once on a busy machine starve each other's taps and frames, so at most
  # as many run together as cmake/TestResources.json has desktop slots.
  if(name MATCHES "Desktop")
    string(APPEND content " RESOURCE_GROUPS desktops:1")
  endif()
  string(APPEND content ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
