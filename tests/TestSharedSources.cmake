# Helper sources that several test programs list are compiled once, into an object library, and
# linked into each program that lists them (tbf_add_test swaps the source for the library).

function(tbf_add_test_shared_source library source)
  add_library(${library} OBJECT ${source})
  get_filename_component(dir ${source} DIRECTORY)
  target_include_directories(${library} PUBLIC ${dir})
  target_link_libraries(${library} PRIVATE tbf_warnings tbf_test_code ${ARGN})
  set_property(GLOBAL APPEND PROPERTY tbf_test_shared_sources "${source}=${library}")
endfunction()

# tbf_split_shared_sources(SOURCES_OUT LIBRARIES_OUT source...): the sources to compile and the
# object libraries that stand for the shared ones among them.
function(tbf_split_shared_sources sources_out libraries_out)
  get_property(shared GLOBAL PROPERTY tbf_test_shared_sources)
  set(sources "")
  set(libraries "")
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(library "")
    foreach(entry IN LISTS shared)
      if(entry MATCHES "^(.*)=([^=]*)$" AND CMAKE_MATCH_1 STREQUAL path)
        set(library ${CMAKE_MATCH_2})
      endif()
    endforeach()
    if(library)
      list(APPEND libraries ${library})
    else()
      list(APPEND sources ${source})
    endif()
  endforeach()
  set(${sources_out} ${sources} PARENT_SCOPE)
  set(${libraries_out} ${libraries} PARENT_SCOPE)
endfunction()

tbf_add_test_shared_source(tbf_test_child_process ${CMAKE_CURRENT_SOURCE_DIR}/cli/child_process.cpp)
# Its header names the program it starts by default, as every program that lists it does.
target_compile_definitions(tbf_test_child_process PRIVATE TRIPBOOK_UNIT="$<TARGET_FILE:tripbook-unit>")
if(TBF_BUILD_APP)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  tbf_add_test_shared_source(tbf_test_qt_application
    ${CMAKE_CURRENT_SOURCE_DIR}/app/qt_test_application.cpp GTest::gtest Qt6::Widgets)
  tbf_add_test_shared_source(tbf_test_scratch_home ${CMAKE_CURRENT_SOURCE_DIR}/app/scratch_home.cpp)
endif()
