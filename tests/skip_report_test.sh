#!/usr/bin/env bash
# skip_report.sh over a real ctest run of a small project whose tests skip in each way ours do:
# a script that exits 77 after "SKIP: reason", a GoogleTest case skipped with a message, a
# QtTest program that skips one case and passes (twice, as the desktop sessions run one program
# several times), one that skips without saying why; and tests that pass or fail, whose "SKIP"
# lines the report must leave out.
set -euo pipefail
report_script=$(cd "$(dirname "$0")" && pwd)/skip_report.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cat >"$work/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.21)
project(skips NONE)
enable_testing()
add_test(NAME script_skip COMMAND sh -c "echo starting; echo 'SKIP: no mount namespace here'; exit 77")
add_test(NAME silent_skip COMMAND sh -c "exit 77")
set_tests_properties(script_skip silent_skip PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME gtest_skip COMMAND sh -c "echo '[ RUN      ] Disk.Full'; echo 'disk.cpp:12: Skipped'; echo 'cannot mount a tmpfs here: Operation not permitted'; echo '[  SKIPPED ] Disk.Full (0 ms)'")
set_tests_properties(gtest_skip PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME qtest_partly COMMAND sh -c "echo 'PASS   : AppDirTest::first()'; echo 'SKIP   : AppDirTest::readOnly(root) no read-only mount for root here'; echo '   Loc: [app_dir_test.cpp(125)]'; echo 'Totals: 1 passed, 0 failed, 1 skipped'")
add_test(NAME qtest_partly_again COMMAND sh -c "echo 'SKIP   : AppDirTest::readOnly(root) no read-only mount for root here'")
add_test(NAME qtest_failing COMMAND sh -c "echo 'SKIP   : AppDirTest::other() not listed, the program failed'; exit 1")
add_test(NAME passing COMMAND sh -c "echo 'SKIP: printed by a test that then passed'; exit 0")
add_test(NAME failing COMMAND sh -c "echo 'SKIP: printed by a test that then failed'; exit 1")
EOF
cmake -S "$work" -B "$work/build" >/dev/null
ctest --test-dir "$work/build" >"$work/ctest.txt" 2>&1 && fail "the failing test passed"
report=$(bash "$report_script" "$work/build" "$work/ctest.txt")

expected='Skipped tests (3):
  script_skip: no mount namespace here
  silent_skip: (no reason printed)
  gtest_skip: cannot mount a tmpfs here: Operation not permitted
Skipped cases inside passing QtTest programs (1):
  readOnly(root) no read-only mount for root here [qtest_partly, qtest_partly_again]'
[ "$report" = "$expected" ] || fail "report differs:
$report
--- expected:
$expected"

# A run without skips reports nothing.
ctest --test-dir "$work/build" -R '^passing$' >"$work/ctest.txt" 2>&1
[ -z "$(bash "$report_script" "$work/build" "$work/ctest.txt")" ] || fail "a run without skips reported some"
echo PASS
