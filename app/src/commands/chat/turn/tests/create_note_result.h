#pragma once
// What the tool executor answers the tool rounds' create_note call with,
// for every test that runs one, compared as a prefix since the note's id
// follows. Its success also sends "notes-changed", an artifact linking to
// /notes and an "executed" audit row, and get_notes then lists the note: the
// tests derive all of that from whether this text begins with "Error".
#include <string>

namespace lumra::chat::turn::testing {

inline const std::string kCreateNoteResult = "Note saved: 'Groceries' (id: ";

}  // namespace lumra::chat::turn::testing
