#!/usr/bin/env bash
# The presets build with Ninja; the manual-page test renders with groff and
# man; the package check (.ci/checks.d/package.sh) needs dpkg-shlibdeps, which
# CPack runs to find the .deb's dependencies.
set -euo pipefail
if dpkg -s ninja-build groff man-db dpkg-dev >/dev/null 2>&1; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends ninja-build groff man-db dpkg-dev >/dev/null
