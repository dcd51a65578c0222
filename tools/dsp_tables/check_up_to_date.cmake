# Runs generator GEN into OUT and fails unless OUT equals the committed file
# COMMITTED; REGENERATE, when given, names the target that rewrites it.
execute_process(COMMAND "${GEN}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generator failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}" "${COMMITTED}" RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
    if(REGENERATE)
        message(FATAL_ERROR "${COMMITTED} is out of date: rebuild target ${REGENERATE}")
    endif()
    message(FATAL_ERROR "${COMMITTED} is out of date: rebuild its regenerate target")
endif()
