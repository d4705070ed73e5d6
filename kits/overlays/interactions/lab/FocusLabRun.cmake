# Runs the real executable's "--focuslab" on the sample poll and checks its
# line: the place box once the preview sheet can be drawn, else that it cannot.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${PELLAVO}" --focuslab "${WORK}" "${DOC}" "${WORK}/skipped.txt"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
message(STATUS "${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "--focuslab ended with ${status}: ${err}")
endif()
if(NOT out MATCHES "anket: (kutu \\([0-9.]+, [0-9.]+, [0-9.]+, [0-9.]+\\), kadraj |çizilemedi)")
  message(FATAL_ERROR "--focuslab printed no line for the document: ${out}")
endif()
if(out MATCHES "skipped")
  message(FATAL_ERROR "--focuslab read a path that does not end in .json: ${out}")
endif()
