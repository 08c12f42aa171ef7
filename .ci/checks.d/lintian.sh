#!/usr/bin/env bash
# The .deb as Debian's lint sees it: no error and no warning. An override, if
# one is ever needed, goes into the package with the reason beside it.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset package >/dev/null
deb=$(ls build/packages/halfbridge-tools_*.deb)
lintian --fail-on error,warning --display-level '>=warning' "$deb"
echo "lintian: $deb has no error and no warning"
