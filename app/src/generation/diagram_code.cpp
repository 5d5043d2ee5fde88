/*
 * Builds the chat messages that ask for Mermaid source, then turns the model's reply into bare
 * code by narrowing one view over it and copying only what remains.
 */
#include "generation/diagram_code.h"

#include "common/text.h"

namespace lumra::generation {

mlx::ChatMessages diagram_code_messages(const std::string& description) {
  return {{{"role", "system"},
           {"content",
            "You are a Mermaid diagram generator. Return ONLY the Mermaid code (no markdown fences, no explanation). "
            "Use flowchart, sequence, er, or gantt as appropriate."}},
          {{"role", "user"}, {"content", description}}};
}

Result<std::string> diagram_code_from_reply(std::string_view reply) {
  std::string_view code = text::trim(reply);
  // The longer fence is tested first, since the bare one would match it too and leave the word
  // mermaid in the code.
  if (code.starts_with("```mermaid")) code.remove_prefix(10);
  else if (code.starts_with("```")) code.remove_prefix(3);
  code = text::trim_end(code);
  if (code.ends_with("```")) code.remove_suffix(3);
  code = text::trim(code);
  if (code.empty()) return fail("Model did not return diagram code");
  return std::string(code);
}

}  // namespace lumra::generation
