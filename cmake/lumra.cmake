# Shared helpers for the project's CMake files.

# lumra_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# Builds a GoogleTest executable and registers its cases with ctest.
function(lumra_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  lumra_test_program(${name})
  set(_props ENVIRONMENT "LUMRA_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_LABELS)
    list(APPEND _props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${_props})
endfunction()

# lumra_test_program(target): compile options for a program that only tests
# (a test, a driver, a stand-in server). Most of a test file's build time is
# optimising and describing the code that GoogleTest's macros expand to, so
# with debug information on (RelWithDebInfo) such a program is built with
# light optimisation and line tables only (-O1 -g1), about half the time of
# -O2 -g; the libraries under test keep the build type's flags.
function(lumra_test_program target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)
endfunction()

# True when `dir` (relative to the source root) is to be built.
function(lumra_wanted dir out)
  set(${out} TRUE PARENT_SCOPE)
  if(LUMRA_ONLY)
    set(${out} FALSE PARENT_SCOPE)
    foreach(prefix ${LUMRA_ONLY})
      string(FIND "${dir}/" "${prefix}/" at)
      # A folder that holds a wanted folder is entered too (e.g. "app" for
      # "app/src/lib"); its CMakeLists.txt then picks the wanted modules.
      string(FIND "${prefix}/" "${dir}/" inner)
      if(at EQUAL 0 OR inner EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
      endif()
    endforeach()
  endif()
endfunction()

# lumra_add_subdirs(a b c): add each sub-folder that has a CMakeLists.txt
# and is wanted by LUMRA_ONLY.
macro(lumra_add_subdirs)
  foreach(sub ${ARGN})
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
    lumra_wanted(${_rel} _want)
    if(_want AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endmacro()
