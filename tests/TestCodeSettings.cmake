# Compile settings of the tests' own code: the test programs, their shared helpers and the
# precompiled headers they reuse (a precompiled header is used only when the flags match).
add_library(tbf_test_code INTERFACE)

# Test code is compiled without optimisation in every build type. It is most of what a build
# compiles, and optimising GoogleTest's expanded assertions costs about 40 % more compile time
# for nothing: the code under test is in the libraries, which keep the build type's
# optimisation. Unoptimised test code is also easier to step through.
target_compile_options(tbf_test_code INTERFACE -O0)
