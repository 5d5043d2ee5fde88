#!/usr/bin/env bash
# `make fuzz` against stand-in fuzz programs: each target runs for the time
# given with its folders and longest input, a target that fails fails the
# run and its reproducer is named, and bad set-ups are refused.
set -u
fuzz=$(dirname "$0")/../fuzz.sh
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/expect.sh"

# A stand-in that writes its arguments where the test reads them, and
# fails (with a reproducer, as libFuzzer leaves one) when told to.
cat > "$dir/fake_fuzzer" <<'FAKE'
#!/usr/bin/env bash
prefix=
for a; do case $a in -artifact_prefix=*) prefix=${a#-artifact_prefix=} ;; esac; done
echo "$*" > "$(dirname "$0")/args.$(basename "$prefix")"
if [[ -e $(dirname "$0")/fail ]]; then echo "==1== ERROR: deadly signal"; echo x > "${prefix}crash-1"; exit 1; fi
echo "Done 42 runs in 1 second(s)"
FAKE
chmod +x "$dir/fake_fuzzer"
mkdir -p "$dir/build/fuzz_targets" "$dir/seeds"
printf '%s\n' "$dir/fake_fuzzer" "$dir/build/found" "$dir/seeds" 777 > "$dir/build/fuzz_targets/one"

output=$(bash "$fuzz" "$dir/build" 3 2>&1); status=$?
expect "a passing target passes" 0 "$status" "$output" "one: passed (42 runs in 3 s)"
args=$(cat "$dir/args.one-" 2>/dev/null)
expect "it runs for the time given, from both folders" 0 0 "$args" "-max_total_time=3" "-max_len=777" \
  "$dir/build/found $dir/seeds"
[[ -d $dir/build/found ]] || { echo "FAILED: the folder of found inputs was not made"; failed=1; }

touch "$dir/fail"
output=$(bash "$fuzz" "$dir/build" 3 2>&1); status=$?
expect "a failing target fails the run and names its reproducer" 1 "$status" "$output" \
  "one: FAILED; reproducer: $dir/build/fuzz/one-crash-1" "deadly signal"
rm "$dir/fail"
output=$(bash "$fuzz" "$dir/build" 3 2>&1); status=$?
expect "an old reproducer goes before the next run" 0 "$status" "$output" "one: passed"
[[ ! -e $dir/build/fuzz/one-crash-1 ]] || { echo "FAILED: the old reproducer is still there"; failed=1; }

output=$(bash "$fuzz" "$dir/build" 0 2>&1); status=$?
expect "zero seconds is refused" 2 "$status" "$output" "SECONDS must be a whole number"
output=$(bash "$fuzz" "$dir/build" 5m 2>&1); status=$?
expect "a time with a unit is refused" 2 "$status" "$output" "SECONDS must be a whole number"
mkdir -p "$dir/empty"
output=$(bash "$fuzz" "$dir/empty" 3 2>&1); status=$?
expect "a build without targets is refused" 2 "$status" "$output" "no fuzz targets"
printf '%s\n' "$dir/missing" "$dir/build/found" "$dir/seeds" 100 > "$dir/build/fuzz_targets/two"
output=$(bash "$fuzz" "$dir/build" 3 2>&1); status=$?
expect "a target that is not built is refused" 2 "$status" "$output" "two is not built"
exit $failed
