# Fails when BINARY needs Qt's widget or multimedia libraries: a program built from the command
# line's code alone must start without them.
# Run by ctest: cmake -DBINARY=<program> -P no_widgets_check.cmake
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -d "${BINARY}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf -d ${BINARY} failed")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
if(NOT needed MATCHES "libQt6Core")
  message(FATAL_ERROR "${BINARY} does not look like a Qt program: ${needed}")
endif()
string(REGEX MATCHALL "libQt6(Widgets|Multimedia|MultimediaWidgets|OpenGLWidgets)[^]]*" widgets "${needed}")
if(widgets)
  message(FATAL_ERROR "the command line links ${widgets}")
endif()
message(STATUS "needed: ${needed}")
