# Sourced by the script tests: `expect NAME WANTED_STATUS ACTUAL_STATUS
# OUTPUT [TEXT_IN_OUTPUT]...` prints ok or FAILED (with the output) and
# sets `failed=1` on a mismatch.
failed=0
expect() {
  local name=$1 wanted=$2 actual=$3 output=$4 ok=1
  shift 4
  [[ $actual == "$wanted" ]] || ok=0
  for text; do [[ $output == *"$text"* ]] || ok=0; done
  if ((ok)); then echo "ok: $name"; else echo "FAILED: $name (status $actual, wanted $wanted)"; echo "$output"; failed=1; fi
}
