#!/usr/bin/env bash
# The fuzz check (.ci/checks.d/fuzz.sh) builds with clang and libFuzzer,
# whose runtime comes with libclang-rt-14-dev.
set -euo pipefail
if dpkg -s clang libclang-rt-14-dev >/dev/null 2>&1; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
