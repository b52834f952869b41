# Runs the planted-fault target through the smoke driver and checks that the driver fails, keeps exactly one
# input, and that this input holds the trigger and fails again when replayed alone.
#   cmake -DDRIVER=<fuzz_planted_fault> -DFAULT=<abort|overflow> -DTRIGGER=<text> -DDICT=<file>
#         -DWORK=<folder> -P planted_fault_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/seeds ${WORK}/crashes)
# A seed without the trigger, so only a mutation can reach it.
file(WRITE ${WORK}/seeds/song.cvt "{\"title\":\"x\",\"bars\":[{\"beats\":4},{\"beats\":3}]}\n")

execute_process(COMMAND ${CMAKE_COMMAND} -E env CV_PLANTED_FAULT=${FAULT}
                        ${DRIVER} -seed=1 -max_total_time=20 -dict=${DICT} -artifact_prefix=${WORK}/crashes/
                        ${WORK}/seeds
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(result STREQUAL "0")
  message(FATAL_ERROR "the driver passed an input with the planted fault (${FAULT})")
endif()
file(GLOB kept ${WORK}/crashes/*)
list(LENGTH kept count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the driver kept ${count} inputs instead of the failing one: ${kept}")
endif()
file(READ ${kept} input)
string(FIND "${input}" "${TRIGGER}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the kept input does not hold ${TRIGGER}: ${input}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env CV_PLANTED_FAULT=${FAULT} ${DRIVER}
                        -artifact_prefix=${WORK}/replay- ${kept}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result STREQUAL "0")
  message(FATAL_ERROR "the kept input passes when replayed: ${out}")
endif()
message(STATUS "found and kept the planted fault (${FAULT}): ${input}")
