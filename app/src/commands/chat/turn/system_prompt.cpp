/*
 * Puts together the system prompt for a turn from a base text, optional model notes and an
 * optional scope section. home_directory_text supplies a home path as text, and
 * build_system_prompt works from the choices it is given, asking v18_mode which base to use.
 */
#include "commands/chat/turn/system_prompt.h"

#include "commands/chat/turn/turn_texts.h"
#include "common/text.h"
#include "platform/paths.h"

namespace lumra::chat::turn {
namespace {

constexpr std::string_view kHomeFallback = "/home/user";

std::string with_home(std::string_view prompt, std::string_view home) {
  return text::replace_all(prompt, HOME_DIR_PLACEHOLDER, home);
}

}  // namespace

std::string home_directory_text() {
  auto home = platform::home_dir();
  if (!home) return std::string(kHomeFallback);
  // A native path need not be valid UTF-8, so it is converted before it goes into text.
  return text::utf8_lossy(home->native());
}

std::string build_system_prompt(const PromptChoice& choice, const std::function<bool()>& v18_mode) {
  // A custom prompt stands alone: notes, facts and scope are left out, and v18_mode is not asked.
  if (choice.custom_prompt) return with_home(*choice.custom_prompt, choice.home_dir);

  const std::string base = v18_mode() ? std::string(SYSTEM_PROMPT_V18)
                                      : fill_placeholders("{}\n\n{}", {with_home(SYSTEM_PROMPT_LEGACY, choice.home_dir),
                                                                       PRODUCT_FACTS});
  const std::string& notes = choice.model_notes;
  const bool v18 = v18_mode();
  if (!choice.scope_context) return notes.empty() ? base : fill_placeholders("{}\n{}", {base, notes});
  const std::string& scope = *choice.scope_context;
  // This layout keeps the place for the notes even when they are empty, leaving extra blank lines;
  // the v18 layout below drops it.
  if (!v18) return fill_placeholders("{}\n\n{}\n\nACTIVE SCOPE CONTEXT:\n{}", {base, notes, scope});
  if (notes.empty()) return fill_placeholders("{}\n\nACTIVE SCOPE CONTEXT:\n{}", {base, scope});
  return fill_placeholders("{}\n{}\n\nACTIVE SCOPE CONTEXT:\n{}", {base, notes, scope});
}

}  // namespace lumra::chat::turn
