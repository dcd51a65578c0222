# The JUCE side. JUCE's modules are compiled once, into norva_juce; the
# processor, the editor, the standalone app, tests and tools all link that.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)

add_library(norva_juce STATIC)
target_link_libraries(norva_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_opengl
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(norva_juce
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_ALSA=1
        JUCE_JACK=1
        # The JACK client's name in patchbays; the modules are built without a plug-in name.
        JUCE_JACK_CLIENT_NAME="Norva V"
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
    INTERFACE
        $<TARGET_PROPERTY:norva_juce,COMPILE_DEFINITIONS>)
target_include_directories(norva_juce
    INTERFACE
        $<TARGET_PROPERTY:norva_juce,INCLUDE_DIRECTORIES>)
set_target_properties(norva_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# norva_processor: the processor and everything the app needs below the editor.
file(GLOB_RECURSE NORVA_PROCESSOR_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/processor/*.cpp" "${PROJECT_SOURCE_DIR}/processor/*.h")
add_library(norva_processor STATIC ${NORVA_PROCESSOR_SOURCES} ${NORVA_CORE_JUCE_SOURCES})
target_include_directories(norva_processor PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(norva_processor PUBLIC norva_core norva_juce PkgConfig::SAMPLERATE)
norva_warnings(norva_processor)

# norva_ui: the editor and its components, the rich-text display, tuning menus.
file(GLOB_RECURSE NORVA_UI_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/ui/*.cpp" "${PROJECT_SOURCE_DIR}/ui/*.h")
juce_add_binary_data(norva_fonts
    HEADER_NAME NorvaFonts.h
    NAMESPACE NorvaFonts
    SOURCES
        /usr/share/fonts/truetype/lato/Lato-Regular.ttf
        /usr/share/fonts/truetype/lato/Lato-Bold.ttf
        /usr/share/fonts/truetype/lato/Lato-Italic.ttf
        /usr/share/fonts/truetype/lato/Lato-BoldItalic.ttf
        /usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf)
set_target_properties(norva_fonts PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
# Our own vector icons, embedded as SVG documents.
juce_add_binary_data(norva_icons
    HEADER_NAME NorvaIcons.h
    NAMESPACE NorvaIcons
    SOURCES
        "${PROJECT_SOURCE_DIR}/resources/icons/matrix-excite.svg"
        "${PROJECT_SOURCE_DIR}/resources/icons/matrix-vibrate.svg"
        "${PROJECT_SOURCE_DIR}/resources/icons/matrix-diffuse.svg"
        "${PROJECT_SOURCE_DIR}/resources/icons/matrix-global.svg")
set_target_properties(norva_icons PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
# The about dialog's drawings.
juce_add_binary_data(norva_editor_resources
    HEADER_NAME NorvaEditorResources.h
    NAMESPACE NorvaEditorResources
    SOURCES
        "${PROJECT_SOURCE_DIR}/resources/about/norva-v-logo.svg"
        "${PROJECT_SOURCE_DIR}/resources/about/norva-wordmark.svg")
set_target_properties(norva_editor_resources PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
add_library(norva_ui STATIC ${NORVA_UI_SOURCES})
target_include_directories(norva_ui PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(norva_ui PUBLIC norva_processor norva_fonts norva_icons norva_editor_resources)
norva_warnings(norva_ui)

# The standalone application. Its shared-code target holds only the plug-in
# entry; JUCE itself comes from norva_juce.
juce_add_plugin(NorvaV
    PRODUCT_NAME "Norva V"
    COMPANY_NAME "Norva"
    BUNDLE_ID "com.norva.norvav"
    PLUGIN_MANUFACTURER_CODE Nrva
    PLUGIN_CODE NrvV
    FORMATS Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)
target_sources(NorvaV PRIVATE
    "${PROJECT_SOURCE_DIR}/app/PluginEntry.cpp"
    "${PROJECT_SOURCE_DIR}/app/NorvaStandaloneApp.cpp"
    "${PROJECT_SOURCE_DIR}/app/AudioDeviceChoice.cpp"
    "${PROJECT_SOURCE_DIR}/app/JackQuiet.cpp"
    "${PROJECT_SOURCE_DIR}/app/LateJackServer.cpp"
    "${PROJECT_SOURCE_DIR}/app/QuitSignals.cpp"
    "${PROJECT_SOURCE_DIR}/app/SingleInstance.cpp"
    "${PROJECT_SOURCE_DIR}/app/DocumentAutosave.cpp"
    "${PROJECT_SOURCE_DIR}/app/X11Helpers.cpp")
target_compile_definitions(NorvaV PUBLIC JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    # main() is the application's own: it checks for a display before JUCE starts.
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
target_link_libraries(NorvaV PRIVATE norva_ui)
norva_warnings(NorvaV)
