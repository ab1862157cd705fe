# Makes a document's schema again and compares it byte for byte with the
# committed copy, so that a change to the field catalogue or the documents'
# keys cannot leave the schema behind.
# Run with -DTOOL=make_export_schema -DCOMMITTED=doc/quelm-save.schema.json -DOUT=...
# (and -DWHICH=--import for doc/quelm-import.schema.json).
execute_process(COMMAND "${TOOL}" ${WHICH} "${OUT}" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed: ${made}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}" "${COMMITTED}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what make_export_schema makes now; "
                      "write it again: make_export_schema ${WHICH} ${COMMITTED}")
endif()
