# Compiles one file that includes HEADER with the include folders and definitions LIBRARY's own
# files are compiled with, and checks the outcome EXPECT: "builds", or "fails" because the header
# cannot be found from there.
# Run by ctest: cmake -DCOMPILER=... -DLIBRARY=... -DINCLUDES=a|b -DDEFINES=X|Y -DHEADER=...
#   -DEXPECT=builds|fails -DWORK=<folder> -P include_fence_check.cmake
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" defines "${DEFINES}")
set(flags -std=c++20 -fPIC -fsyntax-only)
foreach(folder IN LISTS includes)
  list(APPEND flags "-I${folder}")
endforeach()
foreach(define IN LISTS defines)
  list(APPEND flags "-D${define}")
endforeach()
string(MAKE_C_IDENTIFIER "${LIBRARY}_${HEADER}" probe_name)
set(probe "${WORK}/${probe_name}.cpp")
file(WRITE "${probe}" "#include <${HEADER}>\n")
execute_process(COMMAND "${COMPILER}" ${flags} "${probe}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXPECT STREQUAL "builds")
  if(failed)
    message(FATAL_ERROR "a file of ${LIBRARY} cannot include ${HEADER}, but should:\n${output}")
  endif()
elseif(NOT failed)
  message(FATAL_ERROR "a file of ${LIBRARY} can include ${HEADER}, across its fence")
elseif(NOT output MATCHES "${HEADER}: No such file or directory")
  message(FATAL_ERROR "including ${HEADER} in ${LIBRARY} fails, but not for want of the header:\n${output}")
else()
  message(STATUS "${LIBRARY} cannot include ${HEADER}:\n${output}")
endif()
