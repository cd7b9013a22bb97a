#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what the checked-in .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (packages.txt lists it)" >&2
  exit 1
fi
bad=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -o '^[^:]*:[0-9]*:[0-9]*: warning' | cut -d: -f1 | sort -u || true)
if [ -n "$bad" ]; then
  echo "Not formatted (run: git ls-files '*.cpp' '*.h' | xargs clang-format -i):" >&2
  echo "$bad" >&2
  exit 1
fi
