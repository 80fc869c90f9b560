# Compile through ccache when it is installed. Paths are hashed relative to the
# source tree, so separate checkouts of the repository share cached objects.
find_program(TBF_CCACHE ccache)
if(TBF_CCACHE)
  # The test programs use precompiled headers, which ccache caches only with these sloppiness
  # settings (the definitions and __TIME__ inside a precompiled header are not hashed).
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
               CCACHE_SLOPPINESS=pch_defines,time_macros ${TBF_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# A target that makes a precompiled header hashes the header's list of includes as well: ccache
# does not read it, and handed back a precompiled header made from an earlier list (in another
# checkout), which then clashed with the headers the sources include.
function(tbf_cache_precompiled_header target)
  if(TBF_CCACHE)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                 CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_EXTRAFILES=${list_file}
                 ${TBF_CCACHE})
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
endfunction()
