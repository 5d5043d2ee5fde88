/*
 * Gives a command body typed reads of its arguments and turns a failed read into an exception.
 * Each reader hands its kind and the matching Args method to take, which first holds the key
 * against the command's declaration and then runs the read. Only the optional kinds can answer
 * with an empty value.
 */
#include "dispatch/arg_view.h"

#include <algorithm>
#include <stdexcept>

#include "dispatch/command_info.h"

namespace lumra::dispatch {

// info is kept as a bare pointer and args still refers to the payload it was built from, so both
// the declaration and the payload must outlive the view.
ArgView::ArgView(Args args, const CommandInfo* info) : args_(std::move(args)), info_(info) {}

template <class T>
T ArgView::take(std::string_view key, ArgKind kind, Result<T> (Args::*read)(std::string_view) const) const {
  // Key and kind must both match: a key declared as Text but read through opt_text throws, even
  // when the value is there. Without info nothing counts as declared.
  const bool declared = info_ && std::any_of(info_->args.begin(), info_->args.end(), [&](const ArgDecl& decl) {
                          return decl.key == key && decl.kind == kind;
                        });
  if (!declared) {
    throw std::logic_error("command `" + std::string(args_.command()) + "` reads argument `" + std::string(key) +
                           "` of a kind it does not declare");
  }
  // Fails only when the body runs without the dispatcher's checks.
  auto value = (args_.*read)(key);
  if (!value) throw std::logic_error(value.error());
  // The result is local, so its value is moved out and large JSON is not copied a second time.
  return std::move(*value);
}

std::string ArgView::text(std::string_view key) const { return take(key, ArgKind::Text, &Args::text); }

std::optional<std::string> ArgView::opt_text(std::string_view key) const {
  return take(key, ArgKind::OptText, &Args::opt_text);
}

bool ArgView::boolean(std::string_view key) const { return take(key, ArgKind::Bool, &Args::boolean); }

std::optional<bool> ArgView::opt_bool(std::string_view key) const {
  return take(key, ArgKind::OptBool, &Args::opt_bool);
}

std::optional<uint32_t> ArgView::opt_u32(std::string_view key) const {
  return take(key, ArgKind::OptU32, &Args::opt_u32);
}

std::optional<uint64_t> ArgView::opt_u64(std::string_view key) const {
  return take(key, ArgKind::OptU64, &Args::opt_u64);
}

nlohmann::json ArgView::json(std::string_view key) const { return take(key, ArgKind::Json, &Args::json); }

std::optional<nlohmann::json> ArgView::opt_json(std::string_view key) const {
  return take(key, ArgKind::OptJson, &Args::opt_json);
}

std::optional<std::vector<std::string>> ArgView::opt_texts(std::string_view key) const {
  return take(key, ArgKind::OptTexts, &Args::opt_texts);
}

std::vector<nlohmann::json> ArgView::jsons(std::string_view key) const {
  return take(key, ArgKind::Jsons, &Args::jsons);
}

nlohmann::json ArgView::record(std::string_view key) const { return take(key, ArgKind::Record, &Args::record); }

}  // namespace lumra::dispatch
