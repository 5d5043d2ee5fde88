#pragma once
// What the tool executor answers the tool rounds' create_note call with,
// for every test that runs one. The tool answers "Error: …" until its arm
// lands; its success ("Note saved: …", compared as a prefix since the note's
// id follows) also sends "notes-changed", an artifact linking to /notes and
// an "executed" audit row, and get_notes then lists the note: the tests
// derive all of that from whether this text begins with "Error".
#include <string>

namespace lumra::chat::turn::testing {

inline const std::string kCreateNoteResult = "Error: create_note is not available yet";

}  // namespace lumra::chat::turn::testing
