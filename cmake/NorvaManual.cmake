# The user guide: docs/user-guide.md becomes an HTML page in resources/ beside the standalone executable, where the
# manual command opens it. Made with markdown_py (Debian package python3-markdown, installed by
# build.sh); without it the page is skipped and the program falls back to its web address.
find_program(NORVA_MARKDOWN_PY markdown_py)
if(NOT NORVA_MARKDOWN_PY)
    message(STATUS "markdown_py not found: the user guide HTML is not built")
    return()
endif()

set(NORVA_MANUAL_NAME "norvav-v${PROJECT_VERSION}-manual.html")
set(NORVA_MANUAL_HTML "${CMAKE_BINARY_DIR}/manual/${NORVA_MANUAL_NAME}")
add_custom_command(
    OUTPUT "${NORVA_MANUAL_HTML}"
    COMMAND "${CMAKE_COMMAND}" -DMARKDOWN=${NORVA_MARKDOWN_PY}
            -DINPUT=${PROJECT_SOURCE_DIR}/docs/user-guide.md -DOUTPUT=${NORVA_MANUAL_HTML}
            -P "${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake"
    DEPENDS "${PROJECT_SOURCE_DIR}/docs/user-guide.md" "${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake"
    COMMENT "Building the user guide"
    VERBATIM)
add_custom_target(norva_manual ALL DEPENDS "${NORVA_MANUAL_HTML}")

if(TARGET NorvaV_Standalone)
    add_dependencies(NorvaV_Standalone norva_manual)
    add_custom_command(TARGET NorvaV_Standalone POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:NorvaV_Standalone>/resources"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${NORVA_MANUAL_HTML}"
                "$<TARGET_FILE_DIR:NorvaV_Standalone>/resources/${NORVA_MANUAL_NAME}"
        VERBATIM)
endif()
