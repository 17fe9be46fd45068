#!/usr/bin/env bash
# Every C/C++ file of the checkout must read as clang-format-14 writes it with the project's
# .clang-format (a pinned version: another one formats some lines differently). Lists what
# differs and fails; `clang-format-14 -i FILE` fixes a file. Checking all files takes seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.c' '*.cpp' '*.h'
else
  find app bench capture decode pages platform qrencode resources tests \
    -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format-14 --dry-run --Werror
