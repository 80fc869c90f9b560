# Compile through ccache when it is installed. Paths are hashed relative to the
# source tree, so separate checkouts of the repository share cached objects.
find_program(TBF_CCACHE ccache)
if(TBF_CCACHE)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
               ${TBF_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
