#!/usr/bin/env bash
# The resources ctest hands out to tests that declare them, for JOBS jobs:
# one "browser" slot per job. A journey (the browser and the application
# together) mostly waits on the pages' timers and frames: all 31 journeys
# one after another on two cores took 1,095 s and 465 s of CPU, under half
# a core each on the average. With a slot per two jobs the journeys, one at
# a time, were the longest chain of a two-core run.
#   test_resources.sh JOBS > test-resources.json
set -euo pipefail
jobs=${1:?usage: test_resources.sh JOBS}
[[ $jobs =~ ^[0-9]+$ ]] || { echo "test_resources.sh: JOBS must be a whole number, not '$jobs'" >&2; exit 2; }
slots=$jobs
(( slots >= 1 )) || slots=1
printf '{"version":{"major":1,"minor":0},"local":[{"browser":[{"id":"0","slots":%d}]}]}\n' "$slots"
