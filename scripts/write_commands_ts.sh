#!/usr/bin/env bash
# Writes ui/src/api/commands.ts from the backend's command catalogue.
#   bash scripts/write_commands_ts.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target write_commands_ts
"$build/app/src/main/write_commands_ts" --write "$root/ui/src/api/commands.ts"
