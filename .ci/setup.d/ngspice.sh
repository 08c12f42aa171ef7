#!/usr/bin/env bash
# The loop test (examples/halfbridge/run_loop.py) runs the ngspice circuit
# simulator; without it the test reports itself skipped.
set -euo pipefail
if dpkg -s ngspice >/dev/null 2>&1; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends ngspice >/dev/null
