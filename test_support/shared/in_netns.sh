#!/bin/sh
# Runs a test program in a private network namespace when the system
# allows it (user namespaces and `ip` to bring its loopback up), so the
# application's exit handling, which kills whatever listens on ports 8090
# and 8765, cannot touch other programs. Otherwise the program runs as it
# is and the tests that need the private network skip.
if unshare -rn sh -c 'ip link set lo up' 2>/dev/null; then
  exec unshare -rn sh -c 'ip link set lo up && LUMRA_TEST_PRIVATE_NET=1 exec "$@"' sh "$@"
fi
exec "$@"
