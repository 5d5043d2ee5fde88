#!/bin/sh
# Runs a window test with an X display: the one in DISPLAY, else a private
# Xvfb. Xvfb picks its own free display number (-displayfd), so tests
# started in parallel never race for one. Without any display the tests
# skip themselves. -noreset: a test that starts several programs in turn must
# not find the server resetting between them.
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac
if [ -n "$DISPLAY" ] || ! command -v Xvfb >/dev/null 2>&1; then exec "$@"; fi

dir=$(mktemp -d) || exec "$@"
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
# Blocks until Xvfb writes its display number, or ends if Xvfb dies.
read -r number <"$dir/display"
[ -n "$number" ] && DISPLAY=":$number" && export DISPLAY
"$@"
status=$?
kill $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
rm -rf "$dir"
exit $status
