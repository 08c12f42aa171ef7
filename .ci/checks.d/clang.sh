#!/usr/bin/env bash
# The whole test suite again, built by clang (the clang preset, which also
# builds the benchmarks), so the code stays clean under both compilers.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset clang
