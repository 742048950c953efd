# What the Windows build takes from the build machine: Eigen's headers (header
# only) and GoogleTest built from Debian's sources (libgtest-dev ships them in
# /usr/src/googletest). Both live outside the cross toolchain's root.
find_path(QIM_EIGEN_INCLUDE Eigen/Core PATHS /usr/include/eigen3 NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT QIM_EIGEN_INCLUDE)
  message(FATAL_ERROR "Eigen's headers not found (Debian package libeigen3-dev)")
endif()
add_library(Eigen3::Eigen INTERFACE IMPORTED)
set_target_properties(Eigen3::Eigen PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${QIM_EIGEN_INCLUDE})

# No -fPIC warnings, and no console window of its own for nothing: plain DLLs.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")

macro(qim_cross_googletest)
  set(QIM_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources for the cross build")
  if(NOT EXISTS ${QIM_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources not found in ${QIM_GTEST_SOURCE} (Debian package libgtest-dev)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QIM_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own warnings are not ours to fix.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
  # GoogleTest's own build names them GTest::gtest and GTest::gtest_main already.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endmacro()

# The Windows resource sections of the DLLs (VERSIONINFO, string table, bitmaps).
include(${CMAKE_CURRENT_LIST_DIR}/WindowsResources.cmake)
