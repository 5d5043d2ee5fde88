#pragma once
// Turning whisper-cli's standard output into the transcript text.
#include <string>
#include <string_view>

namespace lumra::voice {

// Lines (split at LF, a CR before it belonging to the break) that are not
// blank, unchanged, joined with one space, then trimmed of Unicode white
// space at both ends. Invalid UTF-8 becomes U+FFFD first. Empty when the
// output holds no speech.
std::string clean_transcript(std::string_view output);

}  // namespace lumra::voice
