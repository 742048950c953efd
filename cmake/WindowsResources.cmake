# qim_windows_resources(<target> STRINGS <file> BITMAPS <files...> FILE_NAME <name>
#                       DESCRIPTION <text> COMPANY <text>)
# Gives <target> a Windows resource section built from the same sources as the
# resources compiled in elsewhere (Embed.cmake): the string table as a
# STRINGTABLE (identifiers as in the source), every bitmap as a BITMAP named
# after its file, and a VERSIONINFO with the project's version.
set(QIM_WINDOWS_RESOURCE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WindowsResourceScript.cmake)
enable_language(RC)
# The .rc file is UTF-8, its texts narrow strings that the compiler converts.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")

function(qim_windows_resources target)
  cmake_parse_arguments(ARG "" "STRINGS;FILE_NAME;DESCRIPTION;COMPANY" "BITMAPS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DSTRINGS=${ARG_STRINGS} "-DBITMAPS=${ARG_BITMAPS}"
            -DVERSION=${PROJECT_VERSION} -DFILE_NAME=${ARG_FILE_NAME} "-DDESCRIPTION=${ARG_DESCRIPTION}"
            "-DCOMPANY=${ARG_COMPANY}" -DPRODUCT=${PROJECT_NAME} -P ${QIM_WINDOWS_RESOURCE_SCRIPT}
    DEPENDS ${ARG_STRINGS} ${ARG_BITMAPS} ${QIM_WINDOWS_RESOURCE_SCRIPT}
    COMMENT "Writing the Windows resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
