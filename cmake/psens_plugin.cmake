# psens_add_plugin(NAME SOURCES...): a plug-in NAME.so that a psens host loads by file name. It
# links the runtime and exports only mexFunction and mexVersion.
#
# The same function serves the psens build itself and, through find_package(psens), a project
# that builds its own plug-ins against an installed psens; there the runtime target is
# psens::psens_runtime. The plug-in lands in PSENS_PLUGIN_OUTPUT_DIR when that is set, else in
# the project's build directory; `psens --path DIR` (or addpath) makes psens find it.
function(psens_add_plugin name)
  if(TARGET psens_runtime)
    set(runtime psens_runtime)
  else()
    set(runtime psens::psens_runtime)
  endif()
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE ${runtime})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(PSENS_PLUGIN_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PSENS_PLUGIN_OUTPUT_DIR})
  endif()
endfunction()
