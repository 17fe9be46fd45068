#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first the tests marked for the
# sanitizers (AddressSanitizer with UBSan, then ThreadSanitizer), each in its own build tree,
# then the whole suite in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tests/install_deps.sh
jobs=$(nproc)

for sanitizer in address thread; do
  label=$([ "$sanitizer" = address ] && echo asan || echo tsan)
  cmake -S . -B "build-$sanitizer" -G Ninja -DQRTOOL_SANITIZE="$sanitizer"
  cmake --build "build-$sanitizer" --target sanitize_checks
  ctest --test-dir "build-$sanitizer" -L "$label" --output-on-failure -j"$jobs"
done

cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure -j"$jobs"
