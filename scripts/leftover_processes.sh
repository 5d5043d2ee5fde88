#!/usr/bin/env bash
# After a test run: fails, naming them, when programs of this build are
# still running (an application, model server or relay a test left behind).
# Only processes whose executable lies in the given build folder count, so
# other builds and worktrees on the machine are never looked at. Children
# that were just sent SIGTERM get a few seconds to end.
#   leftover_processes.sh --now              the moment to pass as SINCE
#   leftover_processes.sh BUILD_DIR [SINCE]  the check
# With SINCE, programs started before it (an earlier run in the same build
# folder left them) are named but do not fail this run.
set -u

# Field 22 of /proc/PID/stat: the start, in clock ticks since boot. The
# command name (field 2) may hold spaces and parentheses, so the fields
# are counted after its closing parenthesis.
start_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  local rest=${stat##*) }
  local fields
  read -ra fields <<< "$rest"
  echo "${fields[19]}"
}

if [[ ${1:-} == --now ]]; then
  start_ticks "$$"
  exit
fi

build=$(realpath "${1:?usage: leftover_processes.sh BUILD_DIR [SINCE]}")
since=${2:-}
if [[ -n $since && ! $since =~ ^[0-9]+$ ]]; then
  echo "leftover_processes.sh: SINCE must be clock ticks from --now, not $since" >&2
  exit 2
fi

# One line per program of the build: "new" or "old", the id, the command.
# One find for the whole table: a program per process would take seconds
# on a loaded machine.
programs() {
  local proc pid started age
  for proc in $(find /proc -maxdepth 2 -path '/proc/[0-9]*/exe' -lname "$build/*" -printf '%h\n' 2>/dev/null); do
    pid=${proc#/proc/}
    [[ $pid == "$$" ]] && continue
    age=new
    if [[ -n $since ]]; then
      started=$(start_ticks "$pid" 2>/dev/null) || continue
      ((started < since)) && age=old
    fi
    printf '%s %s %s\n' "$age" "$pid" "$(tr '\0' ' ' < "$proc/cmdline" 2>/dev/null)"
  done
}

found=""
for _ in $(seq 50); do
  listed=$(programs)
  found=$(grep '^new ' <<< "$listed" | cut -d' ' -f2-)
  [[ -z $found ]] && break
  sleep 0.1
done
old=$(grep '^old ' <<< "$listed" | cut -d' ' -f2-)
if [[ -n $old ]]; then
  echo "Programs of this build left running by an earlier run (not counted):" >&2
  echo "$old" >&2
fi
[[ -z $found ]] && exit 0
echo "Programs of this build still running after the tests:" >&2
echo "$found" >&2
exit 1
