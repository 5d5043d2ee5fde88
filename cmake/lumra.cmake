# Shared helpers for the project's CMake files.

# lumra_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# Builds a GoogleTest executable and registers its cases with ctest.
function(lumra_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "LUMRA_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# lumra_add_subdirs(a b c): add each sub-folder that has a CMakeLists.txt.
macro(lumra_add_subdirs)
  foreach(sub ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endmacro()
