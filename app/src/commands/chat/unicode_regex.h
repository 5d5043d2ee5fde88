#pragma once
// RE2 building blocks with Unicode meaning. RE2's own \s, \w and \b are
// ASCII-only, while the chat agent's patterns must treat non-ASCII white
// space and letters like ASCII ones; the classes here are generated from
// ICU's character properties once per process.
#include <string>

#include <re2/re2.h>

namespace lumra::chat {

// The ranges of White_Space, for use inside a bracket expression.
const std::string& white_space_ranges();
// "[...]" matching one Unicode white-space character.
const std::string& white_space_class();
// The ranges of a Unicode word character (\w), inside a bracket expression.
const std::string& word_ranges();

// Compiles a pattern that is part of the program; a pattern that does not
// compile is a programming error, so the process ends with `message`. The
// caller owns the result: the program keeps each one in a function-local
// static for the life of the process, never freed (immortal on purpose).
const RE2* compile_or_die(const std::string& pattern, const char* message);

}  // namespace lumra::chat
