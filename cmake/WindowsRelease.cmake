# The release folder and zip of the Windows build, made by one command:
#   cmake --build build-win --target release
# gives build-win/release/QimTra-<version>-win64/ and QimTra-<version>-win64.zip
# with QimTra.dll, the family DLLs, qimhost.exe (stripped), the sample database
# and a README on installing the plug-in.
set(QIM_RELEASE_NAME QimTra-${PROJECT_VERSION}-win64)
set(QIM_RELEASE_DIR ${CMAKE_BINARY_DIR}/release/${QIM_RELEASE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-release-README.txt ${CMAKE_BINARY_DIR}/release-README.txt @ONLY
               NEWLINE_STYLE CRLF)
find_program(QIM_STRIP NAMES ${QIM_MINGW_TRIPLE}-strip x86_64-w64-mingw32-strip REQUIRED)
set(release_files $<TARGET_FILE:QimTra> $<TARGET_FILE:quorvis> $<TARGET_FILE:tabor> $<TARGET_FILE:kp17>
    $<TARGET_FILE:qimhost>)
add_custom_target(release
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QIM_RELEASE_DIR} ${QIM_RELEASE_DIR}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QIM_RELEASE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${release_files} ${QIM_RELEASE_DIR}
  COMMAND ${QIM_STRIP} --strip-unneeded ${QIM_RELEASE_DIR}/QimTra.dll ${QIM_RELEASE_DIR}/quorvis.dll
          ${QIM_RELEASE_DIR}/tabor.dll ${QIM_RELEASE_DIR}/kp17.dll ${QIM_RELEASE_DIR}/qimhost.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/examples/DBTrans.xml ${QIM_RELEASE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/release-README.txt ${QIM_RELEASE_DIR}/README.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/release
          ${CMAKE_COMMAND} -E tar cf ${QIM_RELEASE_NAME}.zip --format=zip ${QIM_RELEASE_NAME}
  DEPENDS QimTra quorvis tabor kp17 qimhost
  COMMENT "Release folder ${QIM_RELEASE_DIR} and its zip"
  VERBATIM)
