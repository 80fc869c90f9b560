# libFuzzer build: every target of the project gets the fuzzer's coverage hooks and the address
# and undefined-behaviour sanitizers; the fuzz targets under tests/fuzz link libFuzzer's driver.
option(TBF_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(TBF_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TBF_FUZZ needs clang: use the fuzz preset")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
