#!/usr/bin/env bash
# The repeat of failed tests' output: a failed test is shown with its
# "not ok" lines and the details under them, a passed one not at all, and
# a test that timed out with the end of what it printed.
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/Testing/Temporary"
cat > "$dir/Testing/Temporary/LastTest.log" <<'LOG'
Start testing: Dec 16 23:17 UTC
----------------------------------------------------------
1/3 Testing: journeys.good
1/3 Test: journeys.good
Output:
----------------------------------------------------------
ok - quiet
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
Test Passed.
2/3 Testing: journeys.bad
2/3 Test: journeys.bad
Output:
----------------------------------------------------------
ok - first
not ok - the upload opens a document
  AssertionError: expected "a"
  at journey.cjs:12
ok - later
1 passed, 1 failed, 0 skipped
<end of output>
Test time =   0.02 sec
----------------------------------------------------------
Test Failed.
3/3 Testing: slow.one
3/3 Test: slow.one
Output:
----------------------------------------------------------
still starting
<end of output>
Test time =   1.01 sec
----------------------------------------------------------
Test Failed.
LOG
out=$(bash "$(dirname "$0")/../failed_test_output.sh" "$dir" 3)
failed=0
want() { [[ $out == *"$1"* ]] || { echo "FAILED: missing: $1"; failed=1; }; }
want $'==== journeys.bad (Test Failed.)\nnot ok - the upload opens a document\n  AssertionError: expected "a"\n  at journey.cjs:12\n---- its last lines'
want $'  at journey.cjs:12\nok - later\n1 passed, 1 failed, 0 skipped\n==== slow.one'
want $'---- its last lines\nstill starting'
[[ $out != *journeys.good* && $out != *quiet* ]] || { echo "FAILED: a passed test was shown"; failed=1; }
((failed)) && echo "$out" || echo "ok: failed tests shown, passed ones not"
exit $failed
