# Runs a table generator into scratch files and fails unless every result equals
# the committed file byte for byte. FILES is a comma-separated list of paths
# from the project root, in the order the generator takes them. EMULATOR, if
# set, is a comma-separated command that runs the generator (cross builds).
string(REPLACE "," ";" files "${FILES}")
string(REPLACE "," ";" emulator "${EMULATOR}")
file(MAKE_DIRECTORY ${OUTDIR})
set(outs "")
set(i 0)
foreach(f ${files})
  list(APPEND outs ${OUTDIR}/out${i})
  math(EXPR i "${i} + 1")
endforeach()
execute_process(COMMAND ${emulator} ${GEN} ${outs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GEN} failed (${rc})")
endif()
set(i 0)
foreach(f ${files})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTDIR}/out${i} ${SOURCE_DIR}/${f}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${f} differs from what ${GEN} writes; regenerate it")
  endif()
  math(EXPR i "${i} + 1")
endforeach()
