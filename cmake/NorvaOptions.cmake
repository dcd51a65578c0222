# Compiler warnings and sanitizer switches shared by every target.

function(norva_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

if(NORVA_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(NORVA_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT NORVA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "NORVA_SANITIZE must be '', 'address' or 'thread'")
endif()

if(NORVA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "NORVA_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    # Instrument everything for coverage; the fuzz executables add the libFuzzer main.
    # UBSan halts at its first report (a recoverable one would scroll by and
    # the run end as if nothing were found).
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
