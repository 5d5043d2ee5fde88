/*
 * Builds the application's shared state record in one pass. The data folder comes first, because
 * failing to create it is the one error that ends the build. A store that will not open is only
 * logged and leaves its slot empty, so later borrowers get the "absent" answer. The chat server
 * address and the three HTTP clients are then filled in before the record is handed out.
 */
#include "state/app_state.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/logging.h"
#include "platform/paths.h"

namespace lumra::state {
namespace {

std::string io_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace

// Null, as getenv gives for an unset variable, selects the model server. "SDAR" and "sdar" match;
// "sdar " has five characters and fails the length test, which also keeps the loop's index in
// range.
bool chat_backend_is_relay(const char* value) {
  if (!value) return false;
  std::string_view text(value);
  if (text.size() != 4) return false;
  static constexpr std::string_view kWord = "sdar";
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != kWord[i]) return false;
  return true;
}

Result<std::shared_ptr<AppState>> create_app_state(AppStateOptions options) {
  auto log = log::get("lumra::state");
  auto state = std::make_shared<AppState>();
  state->data_dir = options.data_dir.empty() ? platform::app_data_dir() : options.data_dir;

  std::error_code ec;
  std::filesystem::create_directories(state->data_dir, ec);
  if (ec) return fail(io_error_text(ec));

  state->store = std::make_shared<StoreSlot>();
  auto opened = options.open_store ? options.open_store() : store::open();
  if (!opened) {
    log->error("Failed to open local store: {}", opened.error());
  } else {
    // A failed migration does not discard the store: the import still runs and the slot still
    // receives it.
    auto migrated = options.migrate_store ? options.migrate_store(*opened) : store::migrate(*opened);
    if (!migrated) log->warn("Local store migration failed: {}", migrated.error());
    if (options.legacy_import) options.legacy_import(*opened, state->data_dir);
    log->info("Local store initialized");
    // Moved in last, so migration and import work on the local store without the slot's lock;
    // nobody else has the state yet.
    state->store->store = std::move(*opened);
  }

  state->chat_backend_url = chat_backend_is_relay(std::getenv("LUMRA_CHAT_BACKEND"))
                                ? options.relay_url
                                : options.model_server_url;

  using std::chrono::seconds;
  using platform::HttpClient;
  state->http_client = std::make_shared<HttpClient>(HttpClient{seconds(120), {}});
  state->long_client = std::make_shared<HttpClient>(HttpClient{seconds(600), seconds(5)});
  state->quick_client = std::make_shared<HttpClient>(HttpClient{seconds(10), {}});
  return state;
}

}  // namespace lumra::state
