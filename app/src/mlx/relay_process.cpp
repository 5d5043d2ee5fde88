#include "mlx/env.h"
#include "mlx/log.h"
#include "mlx/sidecar.h"
#include "mlx/stack.h"

namespace lumra::mlx {
namespace fs = std::filesystem;
namespace {

// A "." somewhere after the first character of the last component.
bool has_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  return name.size() > 1 && name.find('.', 1) != std::string::npos;
}

}  // namespace

Result<ChildHandle> spawn_relay(const std::string& backend_url) {
  const std::string found = find_sidecar("blockrelay");
  const fs::path base = dev_base_dir();
  const bool dev_base_trusted = base.is_absolute();
  const auto override_value = sidecar_override("blockrelay");

  // Only a path the user named, or one the lookup found at an absolute
  // place, is run: never a file that merely sits in the working directory.
  fs::path candidate;
  if (path_exists(found) && (fs::path(found).is_absolute() || (override_value && *override_value == found))) {
    candidate = found;
  } else if (fs::path script = base / "mlx-server/blockrelay.py"; dev_base_trusted && path_exists(script)) {
    candidate = script;
  } else if (auto on_path = find_on_path("blockrelay")) {
    candidate = *on_path;
  } else {
    return fail("blockrelay not found: set LUMRA_BLOCKRELAY or install it beside lumra-ai or on PATH");
  }

  ChildLaunch launch;
  launch.extra_env = {{"LUMRA_BACKEND_URL", backend_url}, {"LUMRA_RLY_PORT", std::to_string(kFixedRelayPort)}};
  if (has_extension(candidate)) {
    const fs::path venv = base / "mlx-runtime/venv/bin/python3";
    launch.program = dev_base_trusted && path_exists(venv) ? venv.string() : "python3";
    launch.args = {candidate.string()};
    logger()->info("Spawning SDAR server: {} {} (backend: {})", launch.program, candidate.string(), backend_url);
  } else {
    launch.program = candidate.string();
    logger()->info("Spawning SDAR server: {} (backend: {})", launch.program, backend_url);
  }
  return spawn_child(launch, LogPump::Relay);
}

}  // namespace lumra::mlx
