#!/usr/bin/env bash
# The resources ctest hands out to tests that declare them, for JOBS jobs:
# one "browser" slot per two jobs (at least one). A browser journey keeps
# two cores busy, the browser and the application, so a run holds at most
# half as many journeys as jobs.
#   test_resources.sh JOBS > test-resources.json
set -euo pipefail
jobs=${1:?usage: test_resources.sh JOBS}
[[ $jobs =~ ^[0-9]+$ ]] || { echo "test_resources.sh: JOBS must be a whole number, not '$jobs'" >&2; exit 2; }
slots=$(( jobs / 2 ))
(( slots >= 1 )) || slots=1
printf '{"version":{"major":1,"minor":0},"local":[{"browser":[{"id":"0","slots":%d}]}]}\n' "$slots"
