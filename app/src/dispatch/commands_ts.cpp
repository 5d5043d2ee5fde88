#include "dispatch/commands_ts.h"

namespace lumra::dispatch {
namespace {

struct TsType {
  const char* type;
  bool optional;  // the key may be left out or sent as null
};

TsType ts_type(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text: return {"string", false};
    case ArgKind::OptText: return {"string", true};
    case ArgKind::Bool: return {"boolean", false};
    case ArgKind::OptBool: return {"boolean", true};
    case ArgKind::OptU32:
    case ArgKind::OptU64: return {"number", true};
    case ArgKind::Json: return {"unknown", false};
    case ArgKind::OptJson: return {"unknown", true};
    case ArgKind::OptTexts: return {"string[]", true};
    case ArgKind::Jsons: return {"unknown[]", false};
    case ArgKind::Record: return {"Record<string, unknown>", false};
  }
  return {"unknown", true};
}

}  // namespace

std::string commands_typescript(std::span<const CommandInfo> catalog) {
  std::string out =
      "// The backend's commands and their arguments, written from its command\n"
      "// catalogue by `scripts/write_commands_ts.sh`; do not edit by hand (a\n"
      "// backend test fails while this file differs from the catalogue).\n\n"
      "export interface CommandArgs {\n";
  for (const CommandInfo& info : catalog) {
    out += "  " + std::string(info.name) + ": ";
    // No arguments: an object with no keys.
    if (info.args.empty()) {
      out += "Record<string, never>;\n";
      continue;
    }
    out += "{";
    for (std::size_t i = 0; i < info.args.size(); ++i) {
      const TsType t = ts_type(info.args[i].kind);
      out += (i == 0 ? " " : "; ") + std::string(info.args[i].key) + (t.optional ? "?: " : ": ") + t.type;
      if (t.optional) out += " | null";
    }
    out += " };\n";
  }
  out += "}\n\nexport type CommandName = keyof CommandArgs;\n\n";
  out += "// Task commands run on the backend's worker pool and may finish in any\n"
         "// order; the others are answered one at a time.\n";
  out += "export const COMMAND_MODES: { readonly [name in CommandName]: \"now\" | \"task\" } = {\n";
  for (const CommandInfo& info : catalog)
    out += "  " + std::string(info.name) + ": \"" + (info.mode == Mode::Task ? "task" : "now") + "\",\n";
  out += "};\n";
  return out;
}

}  // namespace lumra::dispatch
