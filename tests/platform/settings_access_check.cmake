# qrtool.ini has one access point (platform/options_file.h): QSettings opens a file by name,
# following a link planted in its place and waiting on a FIFO there. No product source may use
# it, so that every key, also one added later, is read and written as a working file.
file(GLOB_RECURSE sources
  "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.h"
  "${SOURCE_DIR}/capture/*.cpp" "${SOURCE_DIR}/capture/*.h"
  "${SOURCE_DIR}/pages/*.cpp" "${SOURCE_DIR}/pages/*.h"
  "${SOURCE_DIR}/platform/*.cpp" "${SOURCE_DIR}/platform/*.h")
set(users "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" hits REGEX "#include <QSettings>|QSettings[ :(]")
  if(hits)
    list(APPEND users "${source}")
  endif()
endforeach()
if(users)
  list(JOIN users "\n  " listed)
  message(FATAL_ERROR "QSettings used instead of LoadOption/SaveOption in:\n  ${listed}")
endif()
