# The AppStream release list made from the changelog: `cmake -P` this file with SOURCE_DIR set to
# the source tree. Fails with a message on the first difference.
include(${SOURCE_DIR}/resources/desktop/changelog_releases.cmake)
set(work ${CMAKE_CURRENT_BINARY_DIR}/changelog_releases_test)
file(MAKE_DIRECTORY ${work})

function(expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}:\n--- got ---\n${actual}\n--- expected ---\n${expected}")
  endif()
endfunction()

# Two releases, newest first: items wrapped over lines, a semicolon, XML's special characters,
# a one-digit day and a two-digit month.
file(WRITE ${work}/two "\
qrtool (1.1) unstable; urgency=medium

  * Reads codes on a dark ground; faster
    batch runs.
  * Names with <, > & stay text.

 -- Someone <someone@example.com>  Thu, 05 Nov 2026 10:00:00 +0800

qrtool (1.0) unstable; urgency=low

  * First release.

 -- Someone <someone@example.com>  Wed, 3 Jun 2026 09:30:00 +0000
")
qrtool_releases_from_changelog(${work}/two 1.1 releases error)
expect_equal("error" "${error}" "")
expect_equal("releases" "${releases}" "\
    <release version=\"1.1\" date=\"2026-11-05\">
      <description>
        <ul>
          <li>Reads codes on a dark ground; faster batch runs.</li>
          <li>Names with &lt;, &gt; &amp; stay text.</li>
        </ul>
      </description>
    </release>
    <release version=\"1.0\" date=\"2026-06-03\">
      <description>
        <ul>
          <li>First release.</li>
        </ul>
      </description>
    </release>
")

# The project at a version the changelog has no entry for yet.
qrtool_releases_from_changelog(${work}/two 1.2 releases error)
expect_equal("error for a newer project version" "${error}"
  "the newest entry is version \"1.1\", not 1.2")

# An entry without its trailer line, and a trailer with a month that is not one.
file(WRITE ${work}/open "qrtool (1.0) unstable; urgency=low\n\n  * First release.\n")
qrtool_releases_from_changelog(${work}/open 1.0 releases error)
expect_equal("error for a missing trailer" "${error}" "entry 1.0 has no trailer line")
file(WRITE ${work}/month "qrtool (1.0) unstable; urgency=low\n\n  * One.\n\n -- A <a@example.com>  Wed, 3 Jux 2026 09:30:00 +0000\n")
qrtool_releases_from_changelog(${work}/month 1.0 releases error)
expect_equal("error for a bad month" "${error}"
  "bad trailer line \" -- A <a@example.com>  Wed, 3 Jux 2026 09:30:00 +0000\"")

message(STATUS "changelog releases: all cases passed")
