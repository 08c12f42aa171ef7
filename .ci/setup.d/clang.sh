#!/usr/bin/env bash
# clang 14 and its tools: the fuzz check (.ci/checks.d/fuzz.sh) builds with
# clang and libFuzzer, whose runtime comes with libclang-rt-14-dev; the clang
# check builds the tests and the benchmarks (Google Benchmark) with clang; the
# format and tidy checks run clang-format 14 and clang-tidy 14.
set -euo pipefail
packages=(clang libclang-rt-14-dev clang-format-14 clang-tidy-14 libbenchmark-dev)
if dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
