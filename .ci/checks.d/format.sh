#!/usr/bin/env bash
# Every tracked C++ file is laid out as the committed .clang-format says;
# clang-format 14 names each file and line that is not.
set -euo pipefail
cd "$(dirname "$0")/../.."

git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror
echo "format: $(git ls-files -- '*.cpp' '*.h' | wc -l) files as .clang-format lays them out"
