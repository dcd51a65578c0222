# Sources produced by committed generators in tools/ are committed too, under
# resources/generated/, so a build needs no generator run. This file picks them up.
file(GLOB _generated CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/generated/*.cpp")
if(_generated)
    target_sources(norva_core PRIVATE ${_generated})
endif()
