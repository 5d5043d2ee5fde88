/*
 * Builds the one-line JSON text that answers a page command, picking the error, byte or value form
 * from the result.
 */
#include "shell/envelope.h"

#include <glib.h>

namespace lumra::shell {

std::string safe_dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string envelope_text(const Result<Answer>& answer) {
  nlohmann::ordered_json env;
  if (!answer) {
    env["ok"] = false;
    env["error"] = answer.error();
  } else if (answer->bytes) {
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(answer->bytes->data()),
                                 answer->bytes->size());
    env["ok"] = true;
    env["bytes"] = std::string(b64);
    // g_base64_encode returns memory owned by the caller, so it is freed once the text has been
    // copied.
    g_free(b64);
  } else {
    env["ok"] = true;
    env["value"] = answer->value;
  }
  return safe_dump(env);
}

}  // namespace lumra::shell
