# Shared helpers for the project's CMake files.

# Wrappers that run a test program (as CMAKE_CROSSCOMPILING_EMULATOR or a
# test's command): in a network namespace of its own when the system allows
# one, and under an X display (Xvfb when there is none).
set(LUMRA_TEST_IN_NETNS ${CMAKE_SOURCE_DIR}/test_support/shared/in_netns.sh)
set(LUMRA_TEST_DISPLAY ${CMAKE_SOURCE_DIR}/test_support/shared/with_display.sh)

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
# the debugging level of optimisation and line tables only (-Og -g1): about
# half the time of -O2 -g, and a third less than -O1 on a batch of test
# files; the libraries under test keep the build type's flags.
function(lumra_test_program target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og -g1>)
endfunction()

# True when `dir` (relative to the source root) is to be built.
function(lumra_wanted dir out)
  set(${out} TRUE PARENT_SCOPE)
  if(LUMRA_ONLY)
    set(${out} FALSE PARENT_SCOPE)
    foreach(prefix ${LUMRA_ONLY})
      string(FIND "${dir}/" "${prefix}/" at)
      # A folder that holds a wanted folder is entered too (e.g. "app" for
      # "app/src/main"); its CMakeLists.txt then picks the wanted modules.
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

# lumra_embedded_module(NAME SOURCES a.cpp LIBS lib1 FUNCTION ns::image_fn)
# Builds the shared object NAME from SOURCES and LIBS, and a static library
# NAME_image whose function `std::span<const std::byte> ns::image_fn()`
# answers the object's bytes (debug information stripped), to be opened with
# platform::open_embedded_module. Static libraries linked in must be built
# position-independent. Only symbols marked for export leave the object,
# and it must name every library it uses (-z defs).
function(lumra_embedded_module name)
  cmake_parse_arguments(M "" "FUNCTION" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE LINKER:--exclude-libs,ALL)
  # Clang leaves a sanitizer's runtime out of shared objects: the program
  # that loads the module carries it, so there its symbols are undefined.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_BUILD_TYPE MATCHES "^(Asan|Tsan)$"))
    target_link_options(${name} PRIVATE LINKER:-z,defs)
  endif()

  set(_image ${CMAKE_CURRENT_BINARY_DIR}/${name}.embedded.so)
  add_custom_command(OUTPUT ${_image}
    COMMAND ${CMAKE_OBJCOPY} --strip-debug $<TARGET_FILE:${name}> ${_image}
    DEPENDS ${name}
    VERBATIM)
  string(REGEX MATCH "^(.*)::([^:]+)$" _qualified "${M_FUNCTION}")
  if(_qualified)
    set(_ns ${CMAKE_MATCH_1})
    set(_fn ${CMAKE_MATCH_2})
  else()
    message(FATAL_ERROR "lumra_embedded_module: FUNCTION must be qualified (ns::name)")
  endif()
  set(_label "lumra_embedded_${name}")
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_image.cpp)
  file(GENERATE OUTPUT ${_source} CONTENT "// Generated: the bytes of ${name}, carried in the executable's read-only data.
#include <cstddef>
#include <span>

__asm__(\".pushsection .rodata.${_label},\\\"a\\\",@progbits\\n\"
        \".balign 64\\n\"
        \".globl ${_label}_begin\\n.hidden ${_label}_begin\\n${_label}_begin:\\n\"
        \".incbin \\\"${_image}\\\"\\n\"
        \".globl ${_label}_end\\n.hidden ${_label}_end\\n${_label}_end:\\n\"
        \".popsection\\n\");

extern \"C\" const std::byte ${_label}_begin[];
extern \"C\" const std::byte ${_label}_end[];

namespace ${_ns} {
std::span<const std::byte> ${_fn}() { return {${_label}_begin, ${_label}_end}; }
}  // namespace ${_ns}
")
  add_library(${name}_image STATIC ${_source} ${_image})
  set_source_files_properties(${_source} PROPERTIES OBJECT_DEPENDS ${_image} SKIP_UNITY_BUILD_INCLUSION ON)
  # A compiler cache sees the same source whatever bytes .incbin reads
  # (ccache declines such sources; a cache that does not would hand back an
  # older module), so this object is always compiled.
  set_target_properties(${name}_image PROPERTIES CXX_COMPILER_LAUNCHER "")
endfunction()

# lumra_fuzz_target(NAME SOURCES a.cpp b.cpp INCLUDES dir1 dir2 SEEDS dir
#                   [MAX_LEN n] [FLAGS f1 f2] [LIBS l1 l2])
# A libFuzzer target built with clang 16 directly from its sources, whatever
# compiler builds the rest (FLAGS before the sources, LIBS after them), and
# a ctest run of 15 s (label fuzz) that starts from the seed corpus and adds
# what it finds to a folder in the build tree. Without clang 16 the target
# is skipped. `make fuzz` runs every target longer (scripts/fuzz.sh), from
# the description each one leaves in <build>/fuzz_targets.
function(lumra_fuzz_target name)
  cmake_parse_arguments(F "" "SEEDS;MAX_LEN" "SOURCES;INCLUDES;FLAGS;LIBS" ${ARGN})
  find_program(LUMRA_CLANGXX16 NAMES clang++-16)
  if(NOT LUMRA_CLANGXX16)
    message(STATUS "clang++-16 not found: the fuzz target ${name} is not built")
    return()
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 8192)
  endif()
  set(_includes)
  foreach(dir ${F_INCLUDES})
    list(APPEND _includes -I${dir})
  endforeach()
  set(_headers)
  foreach(dir ${F_INCLUDES})
    file(GLOB_RECURSE _found ${dir}/*.h)
    list(APPEND _headers ${_found})
  endforeach()
  set(_bin ${CMAKE_CURRENT_BINARY_DIR}/${name}er)
  # clang 16 compiles what libstdc++'s <expected> needs but reports its
  # concepts support one step lower, below which the header hides it.
  add_custom_command(OUTPUT ${_bin}
    COMMAND ${LUMRA_CLANGXX16} -std=c++2b -O1 -g -fno-omit-frame-pointer
      -U__cpp_concepts -D__cpp_concepts=202002L
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
      ${_includes} ${F_FLAGS} ${F_SOURCES} -o ${_bin} ${F_LIBS}
    DEPENDS ${F_SOURCES} ${_headers}
    COMMENT "Building the fuzz target ${name} with clang 16"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${_bin})
  add_test(NAME ${name}_smoke
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      ${_bin} -max_total_time=15 -seed=1 -max_len=${F_MAX_LEN} -timeout=5 -rss_limit_mb=2048
      -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}_
      ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus ${F_SEEDS})
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  set_tests_properties(${name}_smoke PROPERTIES LABELS fuzz TIMEOUT 60 COST 17)
  # One line of shell words for scripts/fuzz.sh: the program, the folder it
  # adds to, the seed corpus and the longest input.
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets/${name}
    "${_bin}\n${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus\n${F_SEEDS}\n${F_MAX_LEN}\n")
endfunction()
