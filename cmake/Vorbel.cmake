# Shared build helpers.

include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)

# Precompiled headers: the standard library (and GoogleTest in the tests) is
# most of what every file parses. Clang's are small and halve the compile of
# a typical file; GCC's are hundreds of megabytes each, so GCC builds go
# without unless asked.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(vorbel_pch_default ON)
else()
  set(vorbel_pch_default OFF)
endif()
option(VORBEL_PCH "Precompile the common standard and GoogleTest headers" ${vorbel_pch_default})
if(VORBEL_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  # ccache reuses what was built with a precompiled header only when it may
  # overlook the header's defines and time stamps.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
set(VORBEL_PCH_HEADERS
  <algorithm> <chrono> <cstdint> <cstring> <functional> <map> <memory> <mutex> <optional>
  <set> <string> <string_view> <unordered_map> <vector>)
set(VORBEL_TEST_PCH_HEADERS ${VORBEL_PCH_HEADERS} <filesystem> <fstream> <thread> <gtest/gtest.h>)

# vorbel_precompile(<target> <header>...): the headers precompiled for the
# target's files (all C++), where it has enough of them to repay the header's
# own build.
function(vorbel_precompile target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(VORBEL_PCH AND count GREATER_EQUAL 6)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # No time stamp in the header, so that ccache can reuse what used it.
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
endfunction()

# Unity builds: a target's files compiled eight at a time, so that the headers
# they share are parsed and their inline code instrumented once a batch instead
# of once a file. File-local names must then differ across the target's files.
option(VORBEL_UNITY "Compile the targets named with vorbel_unity_build in batches" ON)

# vorbel_unity_build(<target>...): compiles these targets' files in batches.
function(vorbel_unity_build)
  if(VORBEL_UNITY)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# vorbel_library(<name> [SHARED|OBJECT] <dir>...): a library (static unless said)
# from every .cpp in the given folders (relative to the current source dir),
# with the repository root on the include path so that code includes
# "platform/base/String.h" and the like.
function(vorbel_library name)
  set(type STATIC)
  set(dirs ${ARGN})
  if(dirs AND ("${ARGV1}" STREQUAL "SHARED" OR "${ARGV1}" STREQUAL "OBJECT"))
    set(type ${ARGV1})
    list(REMOVE_AT dirs 0)
  endif()
  set(sources)
  foreach(dir IN LISTS dirs)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    return()  # the folders have no code yet
  endif()
  add_library(${name} ${type} ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  vorbel_precompile(${name} ${VORBEL_PCH_HEADERS})
endfunction()

# vorbel_tests(<name> LIBS <lib>... [ENVIRONMENT <var=value>...]
#   [SEPARATE_SUITES <suite>...] [EXCLUDE <file>...]): one GoogleTest executable
# from every .cpp in the current folder but the EXCLUDE ones (support code that
# a library of its own shares with other test programs), registered with ctest
# suite by suite (the SEPARATE_SUITES test by test, one process each).
function(vorbel_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS;ENVIRONMENT;SEPARATE_SUITES;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  foreach(lib IN LISTS ARG_LIBS)
    if(NOT TARGET ${lib})
      return()  # what these tests exercise is not built yet
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  # Every process of the suite, and every program it starts, shows both
  # stacks of each locking in a lock-order report. Put before the caller's own
  # TSAN_OPTIONS, which win (log_path=... collects the reports of programs
  # whose standard error a test keeps to itself).
  set(tsan_options "")
  if(VORBEL_TSAN)
    set(tsan_options "second_deadlock_stack=1")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport GTest::gtest GTest::gmock)
  vorbel_precompile(${name} ${VORBEL_TEST_PCH_HEADERS})
  # Every test runs in a process of its own: a position-dependent executable
  # needs no relocating at start, which saves about a third of each start.
  target_link_options(${name} PRIVATE -no-pie)
  # Each GoogleTest suite is one ctest test (cmake/VorbelSuites.cmake): one
  # process start a suite instead of one a test. Its tests still each get
  # fresh folders (tests/support/TestMain.cpp); `ctest -R <Suite>` runs a
  # suite, the executable with --gtest_filter a single test.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  string(REPLACE ";" "|" environment "${ARG_ENVIRONMENT}")
  string(REPLACE ";" "|" separate "${ARG_SEPARATE_SUITES}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D CTEST_FILE=${ctest_file}
            -D TEST_TIMEOUT=600 "-D TEST_ENVIRONMENT=${environment}" "-D SEPARATE=${separate}"
            "-D TSAN_OPTIONS=${tsan_options}"
            -P ${PROJECT_SOURCE_DIR}/cmake/VorbelSuites.cmake
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  # A changed script writes the suites again (a post-build step runs only on a link).
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/VorbelSuites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# vorbel_version_info(<target> PRODUCT_NAME <text> [FILE_VERSION a.b.c.d]
#   [PRODUCT_VERSION a.b.c.d] [COPYRIGHT <text>]): embeds the deliverable's
# version information (platform/system/VersionInfo.h); versions default to the
# project's version with a fourth part 0.
function(vorbel_version_info target)
  cmake_parse_arguments(ARG "" "PRODUCT_NAME;FILE_VERSION;PRODUCT_VERSION;COPYRIGHT" "" ${ARGN})
  if(NOT ARG_FILE_VERSION)
    set(ARG_FILE_VERSION "${PROJECT_VERSION}.0")
  endif()
  if(NOT ARG_PRODUCT_VERSION)
    set(ARG_PRODUCT_VERSION "${ARG_FILE_VERSION}")
  endif()
  if(NOT ARG_COPYRIGHT)
    set(ARG_COPYRIGHT "Copyright (C) Quendrix")
  endif()
  _vorbel_generated_source(${target} version_info
    "#include \"platform/system/VersionInfo.h\"\nVORBEL_VERSION_INFO(\"@ARG_PRODUCT_VERSION@\", \"@ARG_FILE_VERSION@\", \"@ARG_PRODUCT_NAME@\", \"@ARG_COPYRIGHT@\");\n")
endfunction()

# _vorbel_generated_source(<target> <name> <content>): writes a C++ source of
# the content (@VARIABLES@ of the caller filled in) into the build folder as
# <target>_<name>.cpp and adds it to the target.
function(_vorbel_generated_source target name content)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "${content}" @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()

# vorbel_install_folder(<target>...): builds deliverables, and the stand-ins of
# the platform's services that run beside them, into one folder, <build>/bin,
# as they lie together on the device. The set-up names it as the install
# folder (vbqutil startservice); the target `installation` builds them all.
function(vorbel_install_folder)
  set_target_properties(${ARGN} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                                           LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(NOT TARGET installation)
    add_custom_target(installation)
  endif()
  add_dependencies(installation ${ARGN})
endfunction()

# vorbel_install_script(<target>): builds the installation defaults
# (resources/vorbel/install.reg, what an installer writes into the registry)
# into the program as `kInstallScript`.
function(vorbel_install_script target)
  set(script ${PROJECT_SOURCE_DIR}/resources/vorbel/install.reg)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  file(READ ${script} VORBEL_INSTALL_REG)
  _vorbel_generated_source(${target} install_script
    "extern const char kInstallScript[];\nconst char kInstallScript[] = R\"vbqinstall(@VORBEL_INSTALL_REG@)vbqinstall\";\n")
endfunction()
