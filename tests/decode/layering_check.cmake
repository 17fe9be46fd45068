# Fails when a file of the decode engine includes a Qt header, one of platform/ or one of the
# encoder's own (anything of qrencode/ outside qrencode/core/): the engine is plain C++, what the
# pages need of it (the result area, notifications, pictures) lives in capture/, and what it
# shares with the encoder lives in the QR core.
# Run by ctest: cmake -DFOLDER=<source>/decode -P layering_check.cmake
file(GLOB_RECURSE sources "${FOLDER}/*.h" "${FOLDER}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no sources in ${FOLDER}")
endif()
set(found "")
foreach(source IN LISTS sources)
  # Qt's headers are <QName>, <QtModule/...> or <qname.h>.
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q|q[a-z_]*\\.h|platform/|qrencode/[a-z_]+\\.h)")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH name "${FOLDER}" "${source}")
    string(APPEND found "  ${name}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "decode/ must include neither Qt nor platform/ nor the encoder outside qrencode/core/:\n${found}")
endif()
