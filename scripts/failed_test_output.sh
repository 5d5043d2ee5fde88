#!/usr/bin/env bash
# After a failed ctest run: each failed test's own output again, at the end
# of the log, where a reader of only the log's tail still sees why it failed.
# Of each, the lines a journey marks "not ok" with what follows them, then
# the output's last lines.
#   failed_test_output.sh BUILD_DIR [TAIL_LINES]
set -euo pipefail
log="${1:?build folder}/Testing/Temporary/LastTest.log"
tail_lines="${2:-25}"
[ -f "$log" ] || exit 0
awk -v keep="$tail_lines" '
  function show(   i, from) {
    print "==== " name " (" verdict ")"
    for (i = 1; i <= n; i++) if (out[i] ~ /^not ok/) { print out[i]; for (j = i + 1; j <= n && j <= i + 12 && out[j] ~ /^  /; j++) print out[j] }
    print "---- its last lines"
    from = n - keep + 1; if (from < 1) from = 1
    for (i = from; i <= n; i++) print out[i]
  }
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; n = 0; inside = 0; next }
  /^Output:$/ { inside = 1; getline; next }
  /^<end of output>$/ { inside = 0; next }
  inside { out[++n] = $0; next }
  /^Test (Failed|Timeout|Passed)/ || /^Test .*(Failed|Timeout|Exception)/ {
    verdict = $0
    if ($0 !~ /Passed/) show()
  }
' "$log"
