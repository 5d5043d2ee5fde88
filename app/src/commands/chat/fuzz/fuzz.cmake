# A libFuzzer target for the tool-call parser and the stream redactor.
lumra_fuzz_target(chat_text_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/chat_text_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/common/src/text.cpp
          ${CMAKE_SOURCE_DIR}/common/src/text_unicode.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/unicode_regex.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tool_call_parser.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/fenced_code.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/answer_cleanup.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tool_name_scrubber.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/stream_redactor.cpp
  INCLUDES ${CMAKE_SOURCE_DIR}/app/src ${CMAKE_SOURCE_DIR}/common/include
  FLAGS ${LUMRA_RE2_CFLAGS} ${LUMRA_ICU_CFLAGS}
  LIBS ${LUMRA_RE2_LDFLAGS} ${LUMRA_ICU_LDFLAGS}
  SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus
  MAX_LEN 4096)
