#!/usr/bin/env bash
# The resources ctest hands out to tests that declare them, for JOBS jobs:
# one "browser" slot per two jobs, and at least two. A journey (the browser
# and the application together) mostly waits on the pages' timers and
# frames: all 31 journeys one after another on two cores took 1,095 s and
# 465 s of CPU, under half a core each on the average, so one at a time
# was a two-core run's longest chain. A slot per job was too many on a
# large machine: beside a dozen journeys at once, page tests of `ui.unit`
# (which takes a slot too) gave up waiting.
#   test_resources.sh JOBS > test-resources.json
set -euo pipefail
jobs=${1:?usage: test_resources.sh JOBS}
[[ $jobs =~ ^[0-9]+$ ]] || { echo "test_resources.sh: JOBS must be a whole number, not '$jobs'" >&2; exit 2; }
slots=$(( jobs / 2 ))
(( slots >= 2 )) || slots=2
printf '{"version":{"major":1,"minor":0},"local":[{"browser":[{"id":"0","slots":%d}]}]}\n' "$slots"
