#!/usr/bin/env bash
# After a test run: fails, naming them, when programs of this build are
# still running (an application, model server or relay a test left behind).
# Only processes whose executable lies in the given build folder count, so
# other builds and worktrees on the machine are never looked at. Children
# that were just sent SIGTERM get a few seconds to end.
set -u
build=$(realpath "${1:?usage: leftover_processes.sh BUILD_DIR}")

leftovers() {
  local proc exe
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    [[ $exe == "$build"/* ]] || continue
    [[ ${proc#/proc/} == "$$" ]] && continue
    printf '%s %s\n' "${proc#/proc/}" "$(tr '\0' ' ' < "$proc/cmdline" 2>/dev/null)"
  done
}

for _ in $(seq 50); do
  found=$(leftovers)
  [[ -z $found ]] && exit 0
  sleep 0.1
done
echo "Programs of this build still running after the tests:" >&2
echo "$found" >&2
exit 1
