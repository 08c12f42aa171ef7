#!/usr/bin/env bash
# Fuzz smoke: builds the libFuzzer targets (fuzz preset, clang) and runs each
# for a bounded time (FUZZ_SECONDS, default 60) from its seed corpus under
# fuzz/corpus (a target without a corpus folder starts from nothing); a
# crash, a sanitizer report, a timeout or a failed check of any target fails
# this step. The targets are those fuzz/CMakeLists.txt declares with
# add_fuzz_target, so a new one runs without a change here (fuzz_support.cpp,
# linked into every target, is none). New inputs go to a scratch folder,
# never into the repository's corpus.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-60}"
mapfile -t targets < <(sed -n 's/^add_fuzz_target(\([a-z_]*\).*/\1/p' fuzz/CMakeLists.txt)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no add_fuzz_target in fuzz/CMakeLists.txt"
  exit 1
fi

cmake --preset fuzz
cmake --build --preset fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

declare -A pids
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/found" "$work/$target/artifacts"
  corpus=()
  [ -d "fuzz/corpus/$target" ] && corpus=("fuzz/corpus/$target")
  # -close_fd_mask=2 silences the failure reports freefmt prints on every run
  # that ends in one; libFuzzer and the targets' findings still print.
  build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" \
    "$work/$target/found" "${corpus[@]}" >"$work/$target/log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    runs=$(grep -E '^stat::number_of_executed_units' "$work/$target/log" | awk '{print $2}')
    echo "fuzz: $target: ${runs:-?} runs in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz: $target FAILED; the end of its log:"
    tail -n 40 "$work/$target/log"
    for input in "$work/$target/artifacts/"*; do
      [ -e "$input" ] || continue
      echo "fuzz: $target input $(basename "$input") (base64): $(base64 -w0 "$input")"
    done
  fi
done
exit "$failed"
