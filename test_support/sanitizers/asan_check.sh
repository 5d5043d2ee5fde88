#!/bin/sh
# The unit tests of the modules that read outside input under
# AddressSanitizer and UBSan, leaks included: a separate Asan build of the
# folders they need, kept in BUILD_DIR so a re-run only rebuilds what
# changed.
#   asan_check.sh SOURCE_DIR BUILD_DIR CMAKE C_COMPILER CXX_COMPILER
set -eu
source_dir=$1
build_dir=$2
cmake=$3
here=$(cd "$(dirname "$0")" && pwd)

# Test programs, each with its path under the build tree.
programs="
common/lumra_common_text_tests
app/src/commands/chat/lumra_chat_text_tests
app/src/commands/chat/turn/lumra_chat_turn_unit_tests
app/src/commands/chat/turn/lumra_chat_turn_tests
app/src/commands/tools/lumra_tools_tests
app/src/files/lumra_files_tests
app/src/web/lumra_web_tests
app/src/web/lumra_web_fetch_tests
app/src/bridge/lumra_bridge_tests
relay/relay_unit_test
app/src/content/content_tests
local_store/store_store_test
local_store/store_chunks_test
local_store/store_notes_test
local_store/store_documents_test
local_store/store_kv_test
local_store/store_conversations_test
local_store/store_scopes_test
local_store/store_research_test
local_store/store_feedback_test
local_store/store_spreadsheets_test
local_store/store_presentations_test
local_store/store_reward_test
local_store/store_tool_audit_test
"

# The folders these programs need, and no more: the interface and the
# window shell are left out. The command table links every command family,
# so all of them are in.
folders="common;local_store;test_support;relay;manifest;app/src/main;app/src/dispatch;app/src/state;app/src/platform"
folders="$folders;app/src/mlx;app/src/model_notes;app/src/commands/chat;app/src/commands/tools"
folders="$folders;app/src/commands/workspace;app/src/content;app/src/pdf;app/src/files;app/src/web"
folders="$folders;app/src/charts;app/src/image_ops;app/src/bridge;app/src/assets"
folders="$folders;app/src/encoding;app/src/voice;app/src/updater;app/src/commands/app_shell;app/src/generation"
# Clang 16 where it is installed: at -O0 with AddressSanitizer and UBSan it
# compiles the tree in about half the time GCC takes (a batch of the tool
# tests: 77 s against 37 s), and the build is most of this check's cost.
c_compiler=$4
cxx_compiler=$5
if command -v clang-16 >/dev/null 2>&1 && command -v clang++-16 >/dev/null 2>&1; then
  c_compiler=$(command -v clang-16)
  cxx_compiler=$(command -v clang++-16)
fi
settings="-DCMAKE_BUILD_TYPE=Asan -DLUMRA_ONLY=$folders -DCMAKE_C_COMPILER=$c_compiler -DCMAKE_CXX_COMPILER=$cxx_compiler"

# Configured again when these settings changed since the last run.
if [ ! -f "$build_dir/CMakeCache.txt" ] || [ "$(cat "$build_dir.settings" 2>/dev/null)" != "$settings" ]; then
  generator=
  command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
  # shellcheck disable=SC2086  # an empty generator is no argument at all
  "$cmake" -S "$source_dir" -B "$build_dir" $generator \
    -DCMAKE_BUILD_TYPE=Asan "-DLUMRA_ONLY=$folders" \
    -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" >"$build_dir.configure.log" 2>&1 || {
    cat "$build_dir.configure.log"
    rm -f "$build_dir/CMakeCache.txt"  # configure afresh next time
    exit 1
  }
  printf '%s' "$settings" >"$build_dir.settings"
fi
targets=
for p in $programs; do targets="$targets $(basename "$p")"; done
# One job per core: the check starts first and is the suite's longest
# step, so after the first minutes it has the machine to itself (on two
# cores this is the two jobs it always had). At a lower priority: while the
# browser journeys run beside it, their waits on frames and timers come
# before the compiler.
jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck disable=SC2086  # one argument per target
nice -n 10 "$cmake" --build "$build_dir" --target $targets -j "$jobs"

# Any report (a bad access, undefined behaviour, a leak) fails the run;
# leaks are suppressed only inside system libraries (lsan_system.supp).
ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1 ${ASAN_OPTIONS:-}"
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1 ${UBSAN_OPTIONS:-}"
LSAN_OPTIONS="suppressions=$here/lsan_system.supp:print_suppressions=0 ${LSAN_OPTIONS:-}"
LUMRA_TEST_SOURCE_DIR=$source_dir
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS LUMRA_TEST_SOURCE_DIR
# Reports name functions and lines only through a symbolizer the runtime
# is pointed at.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer >/dev/null 2>&1; then
  ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer)
  export ASAN_SYMBOLIZER_PATH
fi

# The programs run side by side, one per core (ctest runs their cases side
# by side too): at -O0 under the sanitizers they take minutes one after
# another, at the end of a run whose other tests are done. Each one's output
# is kept and printed whole, in the list's order.
logs="$build_dir.logs"
rm -rf "$logs"
mkdir -p "$logs"
# shellcheck disable=SC2016  # expanded by the inner shell
printf '%s\n' $programs | xargs -P "$jobs" -I{} sh -c '
  name=$(basename "$1")
  started=$(date +%s)
  "$2/$1" --gtest_brief=1 >"$3/$name.log" 2>&1 || : >"$3/$name.failed"
  echo "== $1: $(($(date +%s) - started)) s" >>"$3/$name.log"
' sh {} "$build_dir" "$logs"
failed=
for p in $programs; do
  name=$(basename "$p")
  cat "$logs/$name.log"
  if [ -f "$logs/$name.failed" ]; then failed="$failed $name"; fi
done
if [ -n "$failed" ]; then
  echo "failed under AddressSanitizer/UBSan:$failed"
  exit 1
fi
