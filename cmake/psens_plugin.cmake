# psens_add_plugin(NAME SOURCES...): a plug-in NAME.so that a psens host loads by file name. It
# links the runtime and exports only mexFunction and mexVersion.
function(psens_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  target_link_libraries(${name} PRIVATE psens_runtime)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${PSENS_PLUGIN_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
