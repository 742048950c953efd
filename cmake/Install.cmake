# What `cmake --install` puts where, and the Debian package CPack makes of it.
#   bin/qimhost                                the reference host
#   lib/qimtra/                                the plug-in and the family libraries (loaded by path;
#                                              beside qimhost in bin/ on Windows)
#   share/qimtra/examples/DBTrans.xml          the sample database
#   share/qimtra/examples/datasheets/          the sample parts' datasheets (qimhost fit)
#   share/doc/qimtra/                          the READMEs, in the folders they describe
#   share/man/man1/qimhost.1.gz                the manual page
#   share/bash-completion/completions/qimhost  the completion
# Tests, fakes and benchmarks have no install rules: they stay in the build.
# The manual page and the completion are written by the built qimhost from its
# command table, so they cannot disagree with its --help.
include(GNUInstallDirs)

if(WIN32)
  # Windows finds a program's DLLs beside it (there is no run path): one folder.
  set(QIM_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(QIM_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/qimtra)
endif()
set(QIM_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/qimtra)

# Every library finds the others beside itself; qimhost finds them through the
# same relative path it searches at run time, so the installed tree can move.
file(RELATIVE_PATH QIM_HOST_TO_LIBRARIES /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${QIM_INSTALL_LIBRARY_DIR})
set(QIM_LIBRARIES "")
foreach(library QimTra QimTraWindows qimhostqt qimplatform tabor quorvis kp17 qimfit)
  if(TARGET ${library})
    list(APPEND QIM_LIBRARIES ${library})
  endif()
endforeach()
install(TARGETS ${QIM_LIBRARIES}
  LIBRARY DESTINATION ${QIM_INSTALL_LIBRARY_DIR}
  RUNTIME DESTINATION ${QIM_INSTALL_LIBRARY_DIR})
if(TARGET qimhost)
  target_compile_definitions(qimhost PRIVATE QIMHOST_LIBRARY_DIR="${QIM_HOST_TO_LIBRARIES}")
  set_target_properties(qimhost PROPERTIES INSTALL_RPATH "$ORIGIN/${QIM_HOST_TO_LIBRARIES}")
  install(TARGETS qimhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/examples/DBTrans.xml DESTINATION ${QIM_INSTALL_DATA_DIR}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/datasheets DESTINATION ${QIM_INSTALL_DATA_DIR}/examples)
# The READMEs as documentation, in the folders they describe, so that their
# references to each other ("fit/README.md") hold in the installed tree.
set(QIM_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/qimtra)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QIM_INSTALL_DOC_DIR})
foreach(folder fit spice bench examples family/tabor family/quorvis family/kp17)
  install(FILES ${PROJECT_SOURCE_DIR}/${folder}/README.md DESTINATION ${QIM_INSTALL_DOC_DIR}/${folder})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/examples/figure-2N2222A.png ${PROJECT_SOURCE_DIR}/examples/testbench-win32.png
  ${PROJECT_SOURCE_DIR}/examples/win32-editor.png ${PROJECT_SOURCE_DIR}/examples/win32-selector.png
  DESTINATION ${QIM_INSTALL_DOC_DIR}/examples)
# An installed qimhost without a database tells where the samples are.
file(RELATIVE_PATH QIM_HOST_TO_SAMPLES /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${QIM_INSTALL_DATA_DIR}/examples)
if(TARGET qimhost)
  target_compile_definitions(qimhost PRIVATE QIMHOST_SAMPLES_DIR="${QIM_HOST_TO_SAMPLES}")
endif()

if(TARGET qimhost AND NOT CMAKE_CROSSCOMPILING)
  set(QIM_MAN_PAGE ${CMAKE_BINARY_DIR}/share/qimhost.1)
  set(QIM_COMPLETION ${CMAKE_BINARY_DIR}/share/qimhost.bash)
  # Installed compressed, as Debian keeps manual pages (gzip -n: no name or time inside).
  find_program(QIM_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${QIM_MAN_PAGE} ${QIM_MAN_PAGE}.gz ${QIM_COMPLETION}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share
    COMMAND $<TARGET_FILE:qimhost> --man-page > ${QIM_MAN_PAGE}
    COMMAND ${QIM_GZIP} -9n -c ${QIM_MAN_PAGE} > ${QIM_MAN_PAGE}.gz
    COMMAND $<TARGET_FILE:qimhost> --bash-completion > ${QIM_COMPLETION}
    DEPENDS qimhost
    COMMENT "Writing qimhost's manual page and bash completion")
  add_custom_target(qimhost_documents ALL DEPENDS ${QIM_MAN_PAGE} ${QIM_MAN_PAGE}.gz ${QIM_COMPLETION})
  install(FILES ${QIM_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${QIM_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME qimhost)
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGE_NAME qimtra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QimTra developers <dev@qimtra.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bipolar transistor plug-in, its family libraries and the reference host qimhost")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The dependencies come from the libraries the programs link (dpkg-shlibdeps);
# the package's own libraries are found in its private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package ships its programs and libraries stripped (a RelWithDebInfo
# build's debug information is four fifths of their size); the build tree
# keeps the unstripped ones for debugging.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
include(CPack)
