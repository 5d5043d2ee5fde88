#pragma once
// `generate_diagram_code`: Mermaid source written by the local model for a
// free-text description, cleaned of the code fences around it.
#include <string>
#include <string_view>

#include "mlx/chat_client.h"
#include "common/result.h"

namespace lumra::generation {

mlx::ChatMessages diagram_code_messages(const std::string& description);

// One opening fence ("```mermaid" or "```") and one closing "```" removed,
// blanks trimmed; "Model did not return diagram code" when nothing is left.
Result<std::string> diagram_code_from_reply(std::string_view reply);

}  // namespace lumra::generation
