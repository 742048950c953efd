# qim_embed_resources(<target> <namespace> <files...>)
# Compiles the files into <target> and generates
#   const platform::ResourceBlob* <namespace>::FindResource(std::string_view name)
# where a resource's name is its file name without folder and extension.
set(QIM_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake)

function(qim_embed_resources target namespace)
  set(files ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNS=${namespace} "-DFILES=${files}" -P ${QIM_EMBED_SCRIPT}
    DEPENDS ${files} ${QIM_EMBED_SCRIPT}
    COMMENT "Embedding resources into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
