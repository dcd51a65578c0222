# Plays a soak reproducer with norva_render --raw (no output stage) and fails
# unless the peak before the output stage stays below LIMIT (linear).
#   -DRENDER= -DPATCH= -DMIDI= -DRATE= -DBLOCK= -DMODE= -DOUT= -DLIMIT=
execute_process(
    COMMAND "${RENDER}" --raw --seed 1 --patch "${PATCH}" --midi "${MIDI}" --rate "${RATE}" --block "${BLOCK}"
            --mode "${MODE}" --out "${OUT}"
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "norva_render failed (${rc}): ${output}${errors}")
endif()
if(NOT output MATCHES "peak ([0-9]+\\.[0-9]+)")
    message(FATAL_ERROR "no peak in: ${output}")
endif()
set(peak "${CMAKE_MATCH_1}")

# CMake has no decimal comparison: both figures in millionths.
function(micro text out)
    string(REGEX MATCH "^([0-9]+)\\.?([0-9]*)$" _ "${text}")
    set(whole "${CMAKE_MATCH_1}")
    string(SUBSTRING "${CMAKE_MATCH_2}000000" 0 6 frac)
    string(REGEX REPLACE "^0+([0-9])" "\\1" frac "${frac}")
    math(EXPR v "${whole} * 1000000 + ${frac}")
    set(${out} ${v} PARENT_SCOPE)
endfunction()
micro("${peak}" peak_micro)
micro("${LIMIT}" limit_micro)
message(STATUS "peak ${peak}, limit ${LIMIT}")
if(NOT peak_micro LESS limit_micro)
    message(FATAL_ERROR "peak ${peak} is not below ${LIMIT}")
endif()
