# FluidSynth and the PulseAudio client library are opened at run time (they bring many
# libraries of their own), by the name of the one built against, so only their headers are
# needed: ORVALLE_<DEFINE>_LIBRARY names the library's file, libfluidsynth.so.3 say.
function(orvalle_open_at_run_time target library define include_dirs library_dirs)
    find_library(ORVALLE_${define}_PATH NAMES ${library} HINTS ${library_dirs} REQUIRED)
    file(REAL_PATH "${ORVALLE_${define}_PATH}" found)
    get_filename_component(found "${found}" NAME)
    string(REGEX MATCH "^lib${library}\\.so\\.[0-9]+" soname "${found}")
    if(NOT soname)
        message(FATAL_ERROR "cannot tell the library name of ${library} from ${found}")
    endif()
    target_compile_definitions(${target} PRIVATE ORVALLE_${define}_LIBRARY="${soname}")
    target_include_directories(${target} PRIVATE ${include_dirs})
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
