#!/usr/bin/env bash
# Starts the application from the build folder given as $1.
set -euo pipefail
build=${1:-build}
app="$build/app/src/main/lumra-ai"
args=("${@:2}")
# Without a display the interface is served on a loopback address; the
# application prints it, with its access token, to open in a browser.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  args=(--headless "${args[@]}")
fi
exec "$app" "${args[@]}"
