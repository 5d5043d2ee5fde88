// libFuzzer target for the bridge's reading of a command call: the POST
// body becomes the dispatcher's payload (bytes or bounded JSON), and every
// command's declared arguments are checked and read from it, as the
// dispatcher and the bodies do. Whatever the bytes, each step ends with a
// value or an error text, and the error texts stay short.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bridge/ipc_body.h"
#include "lib/command_catalog.h"

namespace {

using namespace lumra;

void read_every_argument(const lib::Payload& payload) {
  for (const lib::CommandInfo& info : lib::command_catalog()) {
    lib::Args args(info.name, payload);
    for (const lib::ArgDecl& decl : info.args) {
      auto checked = args.check(decl);
      // A text quotes at most a short prefix of what was sent.
      if (!checked && checked.error().size() > 1000) __builtin_trap();
      switch (decl.kind) {
        case lib::ArgKind::Text: (void)args.text(decl.key); break;
        case lib::ArgKind::OptText: (void)args.opt_text(decl.key); break;
        case lib::ArgKind::Bool: (void)args.boolean(decl.key); break;
        case lib::ArgKind::OptBool: (void)args.opt_bool(decl.key); break;
        case lib::ArgKind::OptU32: (void)args.opt_u32(decl.key); break;
        case lib::ArgKind::OptU64: (void)args.opt_u64(decl.key); break;
        case lib::ArgKind::Json: (void)args.json(decl.key); break;
        case lib::ArgKind::OptJson: (void)args.opt_json(decl.key); break;
        case lib::ArgKind::OptTexts: (void)args.opt_texts(decl.key); break;
        case lib::ArgKind::Jsons: (void)args.jsons(decl.key); break;
        case lib::ArgKind::Record: (void)args.record(decl.key); break;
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
