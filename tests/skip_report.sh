#!/usr/bin/env bash
# Says what a ctest run did not test and why: every test it skipped, with the reason the test
# gave, and every case a passing QtTest program skipped inside itself (QSKIP), which ctest
# cannot tell apart from a pass.
#   skip_report.sh BUILD_DIR CTEST_OUTPUT
# CTEST_OUTPUT is what ctest printed (the skipped tests are named only there); the reasons come
# from the tests' own output in BUILD_DIR/Testing/Temporary/LastTest.log. Prints nothing when
# nothing was skipped.
set -euo pipefail
build_dir=$1
ctest_output=$2
log=$build_dir/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0

# "  12 - name (Skipped)" in the list of tests that did not run.
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$ctest_output")

# For each test in the log: the skipped ones with the first reason line they printed (our
# scripts print "SKIP: reason"; GoogleTest prints "file:line: Skipped" and the reason on the
# next line), and, of the passing ones, QtTest's "SKIP   : Class::case() reason" lines. A case
# skipped the same way in several runs of one program (the desktop sessions) is listed once.
awk -v skipped="$skipped" '
  BEGIN {
    n = split(skipped, names, "\n")
    for (i = 1; i <= n; ++i) if (names[i] != "") wanted[names[i]] = 1
  }
  /^[0-9]+\/[0-9]+ Test: / {
    name = $0
    sub(/^[0-9]+\/[0-9]+ Test: /, "", name)
    reason = ""; next_is_reason = 0; inside = 0; held = 0
    next
  }
  /^Output:$/ { inside = 1; next }
  /^<end of output>$/ {
    inside = 0
    if (name in wanted) {
      if (reason == "") reason = "(no reason printed)"
      whole[++whole_count] = sprintf("  %s: %s", name, reason)
    }
    next
  }
  /^Test Passed\.$/ || /^Test Pass Reason:$/ {
    for (i = 1; i <= held; ++i) {
      c = held_case[i]
      if (c in runs) runs[c] = runs[c] ", " name
      else { order[++case_count] = c; runs[c] = name }
    }
    held = 0
    next
  }
  !inside { next }
  next_is_reason { if (reason == "") reason = $0; next_is_reason = 0; next }
  /^SKIP: / { if (reason == "") reason = substr($0, 7); next }
  /: Skipped$/ { next_is_reason = 1; next }
  /^SKIP   : / {
    line = substr($0, 10)
    sub(/^[^ ]*::/, "", line)
    held_case[++held] = line
  }
  END {
    if (whole_count) {
      print "Skipped tests (" whole_count "):"
      for (i = 1; i <= whole_count; ++i) print whole[i]
    }
    if (case_count) {
      print "Skipped cases inside passing QtTest programs (" case_count "):"
      for (i = 1; i <= case_count; ++i) printf "  %s [%s]\n", order[i], runs[order[i]]
    }
  }
' "$log"
