#!/usr/bin/env bash
# The folder-cycle check over small trees: a pair of folders that import
# each other fails it (also through sub-folders and through module paths
# without an extension), a folder and one inside it may use each other,
# tests may reach any layer, and an import outside the root is not followed.
set -u
check=$(dirname "$0")/../folder_cycles.mjs
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/expect.sh"
put() {  # put FILE LINE...
  mkdir -p "$(dirname "$1")"
  local file=$1
  shift
  printf '%s\n' "$@" > "$file"
}
include='^\s*#\s*include\s*"([^"]+)"'
cpp() { node "$check" --root "$1" --import "$include" 2>&1; }

# C++: top imports ground; ground's sub-folder imports top's sub-folder back.
put "$dir/a/top/main.cpp" '#include "ground/api.h"' '#include <vector>'
put "$dir/a/ground/api.h" '#pragma once'
put "$dir/a/ground/deep/uses.cpp" '#include "top/cli/flags.h"'
put "$dir/a/top/cli/flags.h" '#pragma once'
output=$(cpp "$dir/a"); status=$?
expect "a cycle through sub-folders is found, both ways named" 1 "$status" "$output" \
  "ground <-> top" 'top/main.cpp imports "ground/api.h"' 'ground/deep/uses.cpp imports "top/cli/flags.h"' \
  "1 pair(s)"

# The same tree once the ground no longer reaches up, with a folder and its
# sub-folder using each other, a test reaching the top, an include from
# the file's own folder and one that leaves the root.
rm "$dir/a/ground/deep/uses.cpp"
put "$dir/a/ground/deep/inner.h" '#include "ground/api.h"'
put "$dir/a/ground/api.h" '#pragma once' '#include "ground/deep/inner.h"' '#include "../../outside.h"'
put "$dir/a/ground/tests/api_test.cpp" '#include "top/cli/flags.h"'
put "$dir/a/top/local.cpp" '#include "local.h"'
put "$dir/a/top/local.h" '#include "ground/api.h"'
put "$dir/outside.h" '#include "a/top/cli/flags.h"'
output=$(cpp "$dir/a"); status=$?
expect "layers that read top-down pass" 0 "$status" "$output" "no folder under $dir/a imports one that imports it back"

# ECMAScript modules: paths from the importing file, extensions left out, a
# folder standing for its index module, dynamic imports, packages ignored.
put "$dir/ui/shell/App.tsx" 'import { Page } from "../pages/notes/Page";' 'import React from "react";'
put "$dir/ui/pages/notes/Page.tsx" 'const panel = () => import("../../panels");'
put "$dir/ui/panels/index.ts" "export { save } from '../shell/save';"
put "$dir/ui/shell/save.ts" 'export const save = 1;'
put "$dir/ui/shell/App.test.tsx" 'import "../panels";'
es_import='(?:\bfrom\s*|\bimport\s*\(?\s*)["'"'"']([.][^"'"'"']*)["'"'"']'
es() { node "$check" --root "$1" --resolve file --ext .ts,.tsx --skip '\.test\.tsx?$' --import "$es_import" 2>&1; }
output=$(es "$dir/ui"); status=$?
expect "no cycle among modules imported one way" 0 "$status" "$output"
put "$dir/ui/shell/App.tsx" 'import { Page } from "../pages/notes/Page";' 'import { save } from "../panels";'
put "$dir/ui/pages/notes/Page.tsx" 'import "../../shell/save";'
output=$(es "$dir/ui"); status=$?
expect "modules that import each other's folders fail" 1 "$status" "$output" "pages <-> shell" \
  "pages/notes <-> shell" "panels <-> shell" 'panels/index.ts imports "../shell/save"' "3 pair(s)"

output=$(node "$check" --root "$dir/a" 2>&1); status=$?
expect "a missing import syntax is refused" 2 "$status" "$output" "--root and --import are required"

exit $failed
