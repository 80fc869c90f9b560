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
