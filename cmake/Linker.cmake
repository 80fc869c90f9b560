# Links with LLVM's lld when it is installed: the test programs are linked in every build, and
# lld links them in a fraction of GNU ld's time.
find_program(TBF_LLD ld.lld)
if(TBF_LLD)
  add_link_options(-fuse-ld=lld)
endif()
