#pragma once
// Opening a judged place so that no link is followed on the way: each
// folder is entered by name from "/", and a link met anywhere, also one
// swapped in after the place was judged, fails the open.
#include <sys/stat.h>

#include <expected>
#include <string>

#include "files/unique_fd.h"

namespace lumra::files {

struct OpenedPlace {
  UniqueFd parent;   // the folder holding the place; empty for "/"
  std::string name;  // the place's name in that folder
  UniqueFd handle;   // a path-only descriptor of the place (it opens nothing yet)
  struct stat st {};
};

// The error is the system's error number (ELOOP for a link).
std::expected<OpenedPlace, int> open_place(const std::string& judged);

// Opens the place for reading without blocking (a FIFO cannot hold the
// call) and checks that it is still the file that `open_place` found.
std::expected<UniqueFd, int> open_for_reading(const OpenedPlace& place);

// Opens the entry `name` of the open folder `dir` for reading, never
// through a link; for the tree walk.
std::expected<UniqueFd, int> open_child_folder(int dir, const char* name);

}  // namespace lumra::files
