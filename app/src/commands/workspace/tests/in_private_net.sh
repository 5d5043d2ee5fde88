#!/bin/sh
# Runs a test program in a private network namespace when the system
# allows one, so the application's exit handling (which frees the fixed
# model ports) cannot reach programs of other tests.
if unshare -rn true 2>/dev/null; then
  exec unshare -rn sh -c 'ip link set lo up 2>/dev/null; export LUMRA_TEST_PRIVATE_NET=1; exec "$@"' sh "$@"
fi
exec "$@"
