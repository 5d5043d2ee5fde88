// libFuzzer target for the bridge's reading of a command call: the POST
// body becomes the dispatcher's payload (bytes or bounded JSON), and every
// key it carries, and one it leaves out, is checked and read as every
// argument kind, as the dispatcher and the bodies do for a declared
// argument (so every declaration of the catalogue is covered without its
// bodies). Whatever the bytes, each step ends with a value or an error
// text, and the error texts stay short.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/ipc_body.h"
#include "dispatch/args.h"

namespace {

using namespace lumra;

constexpr dispatch::ArgKind kKinds[] = {
    dispatch::ArgKind::Text,     dispatch::ArgKind::OptText, dispatch::ArgKind::Bool,   dispatch::ArgKind::OptBool,
    dispatch::ArgKind::OptU32,   dispatch::ArgKind::OptU64,  dispatch::ArgKind::Json,   dispatch::ArgKind::OptJson,
    dispatch::ArgKind::OptTexts, dispatch::ArgKind::Jsons,   dispatch::ArgKind::Record,
};

// The keys the payload carries that are as short as declared keys are (the
// first few, so a run stays quick), and one it does not carry.
std::vector<std::string> keys_of(const dispatch::Payload& payload) {
  std::vector<std::string> keys;
  if (const auto* value = std::get_if<nlohmann::json>(&payload.body); value && value->is_object()) {
    for (const auto& [key, ignored] : value->items()) {
      if (keys.size() == 32) break;
      if (key.size() <= 32) keys.push_back(key);
    }
  }
  keys.push_back("absent");
  return keys;
}

void read_every_argument(const dispatch::Payload& payload) {
  dispatch::Args args("fuzz_command", payload);
  for (const std::string& key : keys_of(payload)) {
    for (const dispatch::ArgKind kind : kKinds) {
      const dispatch::ArgDecl decl{key, kind};
      auto checked = args.check(decl);
      // A text quotes at most a short prefix of what was sent.
      if (!checked && checked.error().size() > 1000) __builtin_trap();
      switch (decl.kind) {
        case dispatch::ArgKind::Text: (void)args.text(decl.key); break;
        case dispatch::ArgKind::OptText: (void)args.opt_text(decl.key); break;
        case dispatch::ArgKind::Bool: (void)args.boolean(decl.key); break;
        case dispatch::ArgKind::OptBool: (void)args.opt_bool(decl.key); break;
        case dispatch::ArgKind::OptU32: (void)args.opt_u32(decl.key); break;
        case dispatch::ArgKind::OptU64: (void)args.opt_u64(decl.key); break;
        case dispatch::ArgKind::Json: (void)args.json(decl.key); break;
        case dispatch::ArgKind::OptJson: (void)args.opt_json(decl.key); break;
        case dispatch::ArgKind::OptTexts: (void)args.opt_texts(decl.key); break;
        case dispatch::ArgKind::Jsons: (void)args.jsons(decl.key); break;
        case dispatch::ArgKind::Record: (void)args.record(decl.key); break;
      }
      // What a body would do with a JSON argument it stores.
      if (auto value = args.opt_json(decl.key); value && *value) (void)(*value)->dump();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the body's type; the rest is the body.
  const char* type = (data[0] & 7) == 0 ? "application/octet-stream" : "application/json";
  std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto payload = bridge::read_ipc_payload(type, std::move(body));
  if (!payload) {
    if (!payload.error().starts_with("invalid JSON body: ")) __builtin_trap();
    return 0;
  }
  read_every_argument(*payload);
  return 0;
}
