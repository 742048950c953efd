# The layers of the source tree are enforced by the include path: no target sees
# the source root. qim_layer_includes(<target> <PUBLIC|PRIVATE|INTERFACE>
# <folders...>) gives <target> an include root of its own that holds a link to
# each of <folders> and nothing else; a file then reaches "<folder>/X.h" only
# through a target it links, so an include that points up a layer, or sideways
# into a folder its target does not depend on, fails to compile.
function(qim_layer_includes target scope)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(folder ${ARGN})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Code of the plug-in and of the family libraries keeps its symbols inside the
# library; only the entry points (QIM_EXPORT) are visible.
function(qim_hidden_visibility target)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
