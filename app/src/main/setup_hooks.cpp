#include "main/setup.h"

#include "mlx/app_runtime.h"
#include "mlx/env.h"
#include "spreadsheets/spreadsheets.h"
#include "state/legacy_import.h"
#include "updater/register.h"

namespace lumra::main {

// The legacy "graphics.json" goes into the spreadsheets table; an id that
// is stored already is left alone.
void import_legacy_spreadsheets(const store::LocalStore& store, const std::filesystem::path& data_dir) {
  state::LegacySpreadsheetOps ops;
  ops.is_stored = [&](const std::string& id) { return store::spreadsheet_get(store, id).has_value(); };
  ops.import = [&](const std::string& id, const std::string& title, const nlohmann::json& data,
                   const std::string& created_at, const std::string& updated_at) -> Status {
    auto imported = store::spreadsheet_import(store, id, title, data, std::nullopt, created_at, updated_at);
    if (!imported) return fail(imported.error());
    return {};
  };
  state::import_legacy_graphics(data_dir, ops);
}

SetupHooks default_setup_hooks() {
  SetupHooks hooks;
  hooks.state_options.legacy_import = import_legacy_spreadsheets;
  // The inference runtime plugs its start-up task and watchdog in here,
  // and the updater its start-up check.
  hooks.state_options.relay_url = mlx::server_url();
  hooks.state_options.model_server_url = mlx::llama_server_url();
  hooks.startup_inference_task = mlx::app_startup_inference_task;
  hooks.watchdog = mlx::app_llama_watchdog;
  hooks.startup_update_check = updater::app_startup_update_check;
  return hooks;
}

}  // namespace lumra::main
