#!/usr/bin/env bash
# The package check (.ci/checks.d/lintian.sh) lints the .deb with Debian's
# lintian.
set -euo pipefail
if dpkg -s lintian >/dev/null 2>&1; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends lintian >/dev/null
