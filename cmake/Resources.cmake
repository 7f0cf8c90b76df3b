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
# belongs in an executable or shared library (or an OBJECT library), not in a
# static library where the linker would drop the unreferenced object.
function(vorbel_resources target script)
  cmake_parse_arguments(ARG "" "" "INCLUDE" ${ARGN})
  get_filename_component(script_path ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(script_name ${script_path} NAME)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/rc_${target})
  set(output ${out_dir}/${script_name}.cpp)
  set(depfile ${out_dir}/${script_name}.d)
  set(include_args)
  foreach(dir IN LISTS ARG_INCLUDE)
    get_filename_component(dir_path ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND include_args -I ${dir_path})
  endforeach()
  list(APPEND include_args -I ${PROJECT_SOURCE_DIR}/resources/include)
  file(MAKE_DIRECTORY ${out_dir})
  add_custom_command(
    OUTPUT ${output}
    COMMAND vorbelrc ${include_args} -o ${output} -d ${depfile} ${script_path}
    DEPENDS vorbelrc ${script_path}
    DEPFILE ${depfile}
    COMMENT "Compiling resources ${script_name}"
    VERBATIM)
  # Every generated file names its tables alike, so each compiles on its own
  # in a target whose files are batched.
  set_source_files_properties(${output} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${output})
endfunction()
