#!/usr/bin/env bash
# The after-test check against a folder of its own: a program started
# there before the run's mark is only named, one started after it fails
# the check, and without a mark every program counts.
set -u
check=$(dirname "$0")/../leftover_processes.sh
dir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
cp /bin/sleep "$dir/program"
failed=0
expect() {  # expect NAME WANTED_STATUS ACTUAL_STATUS OUTPUT [TEXT_IN_OUTPUT] [TEXT_NOT_IN_OUTPUT]
  local ok=1
  [[ $3 == "$2" ]] || ok=0
  [[ -z ${5:-} || $4 == *"$5"* ]] || ok=0
  [[ -z ${6:-} || $4 != *"$6"* ]] || ok=0
  if ((ok)); then echo "ok: $1"; else echo "FAILED: $1 (status $3, wanted $2)"; echo "$4"; failed=1; fi
}

"$dir/program" 300 & pids+=($!); old=$!
sleep 0.1  # the mark falls at least one clock tick after the old program's start
since=$(bash "$check" --now)
[[ $since =~ ^[0-9]+$ ]] || { echo "FAILED: --now gave '$since'"; exit 1; }

out=$(bash "$check" "$dir" "$since" 2>&1); expect "an earlier run's program is named, not counted" 0 $? "$out" "earlier run (not counted):
$old "
"$dir/program" 300 & pids+=($!); new=$!
sleep 0.1
out=$(bash "$check" "$dir" "$since" 2>&1); expect "a program started in this run fails the check" 1 $? "$out" "still running after the tests:
$new " "still running after the tests:
$old "
out=$(bash "$check" "$dir" 2>&1); expect "without a mark every program counts" 1 $? "$out" "$old " "not counted"
kill -KILL "$new"; wait "$new" 2>/dev/null
out=$(bash "$check" "$dir" "$since" 2>&1); expect "once this run's program ended the check passes" 0 $? "$out"
out=$(bash "$check" "$dir" soon 2>&1); expect "a mark that is not a number is refused" 2 $? "$out" "SINCE must be clock ticks"

if ((failed)); then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
