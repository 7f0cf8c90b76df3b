# vorbel_resources(<target> <script.rc> [INCLUDE <dir>...])
#
# Compiles a resource script with vorbelrc at build time and adds the
# generated C++ to <target>. The script's own folder is searched for its
# #include files and image files first, then the INCLUDE folders (relative to
# the current source folder), then resources/include with the platform's
# style, key and command names (platform_styles.rh and friends). The tool writes a dependency file, so editing the script or
# any header it includes rebuilds the tables.
#
# The generated code registers its tables from a static constructor, so it
# belongs in an executable or shared library, not in a static library where
# the linker would drop the unreferenced object.
#
# Most scripts serve many programs (the main program, the test programs, the
# deliverables), so each script with its include folders compiles once, into
# an object library of its own, whose object those programs link. A target
# that is itself a library of objects takes the generated source instead.
function(vorbel_resources target script)
  cmake_parse_arguments(ARG "" "" "INCLUDE" ${ARGN})
  get_filename_component(script_path ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(include_args)
  foreach(dir IN LISTS ARG_INCLUDE)
    get_filename_component(dir_path ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND include_args -I ${dir_path})
  endforeach()
  list(APPEND include_args -I ${PROJECT_SOURCE_DIR}/resources/include)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    # One object library per script and include folders, named after both.
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${script_path})
    string(MAKE_C_IDENTIFIER "rc_${relative}" library)
    if(ARG_INCLUDE)
      string(MD5 digest "${include_args}")
      string(SUBSTRING ${digest} 0 8 digest)
      string(APPEND library "_${digest}")
    endif()
    if(NOT TARGET ${library})
      set(out_dir ${PROJECT_BINARY_DIR}/resources_compiled/${library})
      _vorbel_compile_resources(${script_path} ${out_dir} "${include_args}" output)
      add_library(${library} OBJECT EXCLUDE_FROM_ALL ${output})
      target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR})
    endif()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
  else()
    _vorbel_compile_resources(${script_path} ${CMAKE_CURRENT_BINARY_DIR}/rc_${target} "${include_args}" output)
    # Every generated file names its tables alike, so each compiles on its own
    # in a target whose files are batched.
    set_source_files_properties(${output} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_sources(${target} PRIVATE ${output})
  endif()
endfunction()

# The build step that writes the C++ of `script_path` into `out_dir`; its
# path in `output_var`.
function(_vorbel_compile_resources script_path out_dir include_args output_var)
  get_filename_component(script_name ${script_path} NAME)
  set(output ${out_dir}/${script_name}.cpp)
  set(depfile ${out_dir}/${script_name}.d)
  file(MAKE_DIRECTORY ${out_dir})
  add_custom_command(
    OUTPUT ${output}
    COMMAND vorbelrc ${include_args} -o ${output} -d ${depfile} ${script_path}
    DEPENDS vorbelrc ${script_path}
    DEPFILE ${depfile}
    COMMENT "Compiling resources ${script_name}"
    VERBATIM)
  set(${output_var} ${output} PARENT_SCOPE)
endfunction()
