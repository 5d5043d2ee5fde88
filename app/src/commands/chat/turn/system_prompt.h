#pragma once
// The system prompt of a chat turn: one of the two built-in prompts (which
// also teach the model the tool-call format the parser reads) with the
// user's model notes and the project context, or the caller's own prompt.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumra::chat::turn {

// Stands for the user's home directory in the legacy prompt and in a
// caller's prompt.
inline constexpr std::string_view HOME_DIR_PLACEHOLDER = "HOME_DIR_PLACEHOLDER";

extern const std::string_view SYSTEM_PROMPT_V18;
extern const std::string_view SYSTEM_PROMPT_LEGACY;
extern const std::string_view PRODUCT_FACTS;

// The home directory as text ($HOME, else the password database), with
// invalid UTF-8 replaced; "/home/user" when neither knows it.
std::string home_directory_text();

struct PromptChoice {
  std::optional<std::string> custom_prompt;  // the turn's systemPrompt
  std::optional<std::string> scope_context;
  std::string model_notes;  // the rendered notes section, possibly empty
  std::string home_dir;
};

// `v18_mode` is asked each time the variant matters (the environment can
// change between the two questions).
std::string build_system_prompt(const PromptChoice& choice, const std::function<bool()>& v18_mode);

}  // namespace lumra::chat::turn
