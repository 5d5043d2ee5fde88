#!/bin/sh
# The store's own tests (many threads sharing one store among them) under
# ThreadSanitizer: a separate Tsan build of local_store alone, kept in
# BUILD_DIR so a re-run only rebuilds what changed.
#   tsan_check.sh SOURCE_DIR BUILD_DIR CMAKE C_COMPILER CXX_COMPILER
set -eu
source_dir=$1
build_dir=$2
cmake=$3
target=store_store_test

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  generator=
  command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
  # shellcheck disable=SC2086  # an empty generator is no argument at all
  "$cmake" -S "$source_dir" -B "$build_dir" $generator \
    -DCMAKE_BUILD_TYPE=Tsan -DLUMRA_ONLY=local_store \
    -DCMAKE_C_COMPILER="$4" -DCMAKE_CXX_COMPILER="$5" >"$build_dir.configure.log" 2>&1 || {
    cat "$build_dir.configure.log"
    rm -f "$build_dir/CMakeCache.txt"  # configure afresh next time
    exit 1
  }
fi
# Two jobs, at a lower priority: the check shares the machine with the
# rest of the suite, whose browser journeys wait on frames and timers.
nice -n 10 "$cmake" --build "$build_dir" --target "$target" -j 2

# A race report ends the run with a failure rather than a warning.
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" exec "$build_dir/local_store/$target"
