#pragma once
// The one place where the application starts other programs (the model
// server, the relay, the speech recogniser, ffmpeg). Every child ends when
// the application ends, however it ends: the kernel sends it SIGTERM when
// its parent dies, a crash or an out-of-memory kill included, so no model
// server keeps its memory and port after the application is gone.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace lumra::platform {

// What one of the child's standard descriptors is.
struct ChildStream {
  enum class Kind { Inherit, Null, Descriptor };
  Kind kind = Kind::Inherit;
  int fd = -1;  // for Descriptor: a descriptor of this process, duplicated onto it

  static ChildStream inherit() { return {}; }
  static ChildStream null() { return {Kind::Null, -1}; }
  static ChildStream descriptor(int fd) { return {Kind::Descriptor, fd}; }
};

struct ChildStart {
  std::string program;  // a path, or a bare name searched on PATH
  std::vector<std::string> args = {};  // after the program's own name
  // The whole environment as "NAME=value" entries; none: this process's.
  std::optional<std::vector<std::string>> env = {};
  ChildStream in = {}, out = {}, err = {};
};

// Starts the child with no other descriptor of this process (listening
// sockets, the database) and an empty signal mask. The error is the
// system's text of the failed start: "No such file or directory (os error 2)".
// The caller reaps the child.
Result<pid_t> start_child(const ChildStart& start);

}  // namespace lumra::platform
