#!/usr/bin/env bash
# Starts the application from the build folder given as $1.
set -euo pipefail
build=${1:-build}
app="$build/app/src/lib/lumra-ai"
if [ -x "$app" ]; then
  exec "$app" "${@:2}"
fi
echo "lumra-ai is not built yet: so far the store library, its tests and the"
echo "relay build. Run 'make test' to exercise them."
