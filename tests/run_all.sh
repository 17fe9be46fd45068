#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test: first the tests
# marked for the sanitizers (AddressSanitizer with UBSan, then ThreadSanitizer), each in its own
# build tree, then the whole suite in the normal build. The trees are the presets of
# CMakePresets.json (build-address, build-thread, build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tests/install_deps.sh
bash tests/check_format.sh
jobs=$(nproc)

for preset in address thread normal; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j"$jobs"
done
