# A libFuzzer target for the tool-call parser and the stream redactor. It
# needs clang (libFuzzer is clang's), so it is built with clang directly
# from the sources it covers, whatever compiler builds the rest. CI runs it
# for a short bounded time; run it longer by hand:
#   build/app/src/commands/chat/chat_text_fuzzer -max_total_time=600 corpus/
find_program(LUMRA_CLANGXX NAMES clang++ clang++-14)
if(LUMRA_CLANGXX)
  set(_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(_fuzz_sources
    ${_fuzz_dir}/fuzz/chat_text_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/common/src/text.cpp
    ${CMAKE_SOURCE_DIR}/common/src/text_unicode.cpp
    ${_fuzz_dir}/unicode_regex.cpp
    ${_fuzz_dir}/tool_call_parser.cpp
    ${_fuzz_dir}/fenced_code.cpp
    ${_fuzz_dir}/answer_cleanup.cpp
    ${_fuzz_dir}/tool_name_scrubber.cpp
    ${_fuzz_dir}/stream_redactor.cpp)
  file(GLOB _fuzz_headers ${_fuzz_dir}/*.h ${CMAKE_SOURCE_DIR}/common/include/common/*.h)
  set(_fuzz_bin ${CMAKE_CURRENT_BINARY_DIR}/chat_text_fuzzer)
  add_custom_command(OUTPUT ${_fuzz_bin}
    COMMAND ${LUMRA_CLANGXX} -std=c++2b -O1 -g -fno-omit-frame-pointer
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
      -I${CMAKE_SOURCE_DIR}/app/src -I${CMAKE_SOURCE_DIR}/common/include ${LUMRA_RE2_CFLAGS} ${LUMRA_ICU_CFLAGS}
      ${_fuzz_sources} -o ${_fuzz_bin} ${LUMRA_RE2_LDFLAGS} ${LUMRA_ICU_LDFLAGS}
    DEPENDS ${_fuzz_sources} ${_fuzz_headers}
    COMMENT "Building the chat text fuzz target with clang"
    VERBATIM)
  add_custom_target(chat_text_fuzz ALL DEPENDS ${_fuzz_bin})
  # New inputs go to the first folder (in the build tree); the seed corpus
  # in the source tree is only read.
  add_test(NAME chat_text_fuzz_smoke
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      ${_fuzz_bin} -max_total_time=15 -seed=1 -max_len=4096 -timeout=5 -rss_limit_mb=2048
      -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz_
      ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus ${_fuzz_dir}/fuzz/corpus)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus)
  set_tests_properties(chat_text_fuzz_smoke PROPERTIES LABELS fuzz TIMEOUT 60 COST 17)
else()
  message(STATUS "clang++ not found: the chat text fuzz target is not built")
endif()
