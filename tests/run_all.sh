#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test in the trees of
# the presets of CMakePresets.json: the whole suite in the normal build (build/), and the tests
# marked for the sanitizers in build-address/ (AddressSanitizer with UBSan) and build-thread/
# (ThreadSanitizer). Ends with what was skipped and why, and where the time went; exits non-zero
# when anything failed.
#
# The Debian package test spends its time waiting for a Debian mirror, not the processor, so it
# runs beside the builds of the sanitizer trees (which yield the processor to it) rather than
# after them.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
jobs=$(nproc)
failed=()
timings=()
reports=()

# step NAME COMMAND...: runs a command and notes how long it took.
step() {
  local name=$1 begun=$SECONDS rc=0
  shift
  "$@" || rc=$?
  timings+=("$(printf '%-34s %5d s' "$name" $((SECONDS - begun)))")
  return $rc
}

# run_ctest NAME BUILD_DIR ARGS...: runs ctest there, keeps what it printed for the report.
run_ctest() {
  local name=$1 dir=$2 rc=0
  shift 2
  mkdir -p "$dir/Testing"
  ctest "$@" 2>&1 | tee "$dir/Testing/run_all-$name.txt" || rc=$?
  [ $rc -eq 0 ] || failed+=("tests of $name")
  local report
  report=$(bash tests/skip_report.sh "$dir" "$dir/Testing/run_all-$name.txt")
  [ -z "$report" ] || reports+=("== $name ($dir)"$'\n'"$report")
  return 0
}

finish() {
  echo
  echo "==================== summary ===================="
  if [ ${#reports[@]} -gt 0 ]; then
    echo "Not run on this machine (each with the reason the test gave):"
    printf '%s\n' "${reports[@]}"
  else
    echo "Nothing was skipped."
  fi
  echo
  echo "Time:"
  printf '  %s\n' "${timings[@]}"
  printf '  %-34s %5d s\n' "whole run" "$SECONDS"
  if [ ${#failed[@]} -gt 0 ]; then
    echo
    echo "FAILED: ${failed[*]}"
    exit 1
  fi
  echo
  echo "All tests passed."
  exit 0
}

step "install missing packages" bash tests/install_deps.sh || {
  echo "could not install the packages the tests need" >&2
  exit 1
}
step "formatting check" bash tests/check_format.sh || failed+=("formatting check")

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1"
}
step "configure and build normal" build normal || {
  failed+=("build of normal")
  finish
}

mkdir -p build/Testing
ctest --test-dir build -L package --output-on-failure >build/Testing/run_all-package.txt 2>&1 &
package_pid=$!
package_begun=$SECONDS
echo "The Debian package test runs beside the sanitizer builds: build/Testing/run_all-package.txt"

for preset in address thread; do
  if step "configure and build $preset" nice -n 10 bash -c "$(declare -f build); build $preset"; then
    step "tests in $preset" run_ctest "$preset" "build-$preset" --preset "$preset" -j"$jobs"
  else
    failed+=("build of $preset")
  fi
done

rc=0
wait "$package_pid" || rc=$?
timings+=("$(printf '%-34s %5d s' "Debian package test (beside them)" $((SECONDS - package_begun)))")
cat build/Testing/run_all-package.txt
[ $rc -eq 0 ] || failed+=("Debian package test")
report=$(bash tests/skip_report.sh build build/Testing/run_all-package.txt)
[ -z "$report" ] || reports+=("== package (build)"$'\n'"$report")

step "tests in normal" run_ctest normal build --preset normal -j"$jobs" -LE package
finish
