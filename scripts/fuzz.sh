#!/usr/bin/env bash
# `make fuzz`: runs every libFuzzer target of the build for SECONDS, all at
# once (one core each), from its seed corpus in the source tree and the
# folder in the build tree where earlier runs left what they found, which
# this run adds to. A target that crashes, leaks, hangs on an input or
# fails one of its own checks fails the run: its reproducer is left in
# BUILD_DIR/fuzz/ (named after the target) and the end of its log is shown.
#   fuzz.sh BUILD_DIR [SECONDS]        (SECONDS: 300 when not given)
# Each target leaves its description in BUILD_DIR/fuzz_targets/<name>
# (lumra_fuzz_target in cmake/lumra.cmake): the program, the folder of
# found inputs, the seed corpus and the longest input, one a line.
set -u

build=$(realpath "${1:?usage: fuzz.sh BUILD_DIR [SECONDS]}")
seconds=${2:-300}
if [[ ! $seconds =~ ^[0-9]+$ ]] || (( seconds == 0 )); then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not $seconds" >&2
  exit 2
fi

shopt -s nullglob
descriptions=("$build"/fuzz_targets/*)
if (( ${#descriptions[@]} == 0 )); then
  echo "fuzz.sh: no fuzz targets in $build (they need clang++-16)" >&2
  exit 2
fi

out="$build/fuzz"
mkdir -p "$out"
names=()
pids=()
# Ctrl-C reaches the script, not its background runs: pass it on.
trap 'kill "${pids[@]}" 2>/dev/null; wait; exit 130' INT TERM

# Every target is checked before any starts, so a refusal leaves none running.
programs=() found=() seeds=() max_lens=()
for description in "${descriptions[@]}"; do
  name=$(basename "$description")
  mapfile -t field < "$description"
  if [[ ! -x ${field[0]:-} ]]; then
    echo "fuzz.sh: $name is not built (${field[0]:-no program named})" >&2
    exit 2
  fi
  names+=("$name") programs+=("${field[0]}") found+=("${field[1]:-$out/$name-found}")
  seeds+=("${field[2]:-}") max_lens+=("${field[3]:-4096}")
done

for i in "${!names[@]}"; do
  name=${names[$i]}
  mkdir -p "${found[$i]}"
  # A reproducer from an earlier run would be taken for one of this run.
  rm -f "$out/$name-"*
  ASAN_OPTIONS=detect_leaks=1 "${programs[$i]}" -max_total_time="$seconds" -max_len="${max_lens[$i]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/$name-" \
    "${found[$i]}" ${seeds[$i]:+"${seeds[$i]}"} >"$out/$name.log" 2>&1 &
  pids+=($!)
done

echo "fuzzing ${names[*]} for $seconds s each (logs in $out)"
status=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -Eo '^Done [0-9]+ runs' "$out/$name.log" | tail -n 1)
    echo "$name: passed (${runs#Done } in $seconds s)"
  else
    status=1
    echo "$name: FAILED; reproducer: $(echo "$out/$name-"*)"
    tail -n 40 "$out/$name.log"
  fi
done
exit $status
