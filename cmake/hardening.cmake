# Release builds on Debian take the distribution's hardening flags from
# dpkg-buildflags (stack protector, _FORTIFY_SOURCE, format checks, full RELRO
# with bind-now), as a package built by Debian's own tools would. The build
# type keeps deciding optimisation and debug information. PIE is the
# compiler's default there.
option(RECJOIN_HARDENING "Release builds on Debian take dpkg-buildflags' hardening flags" ON)
if(NOT RECJOIN_HARDENING OR NOT UNIX OR APPLE OR CMAKE_CROSSCOMPILING)
    return()
endif()
find_program(RECJOIN_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT RECJOIN_DPKG_BUILDFLAGS)
    return()
endif()

set(recjoin_hardening_compile)
set(recjoin_hardening_link)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run from the source tree: the path it maps out of the binaries is this one.
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${RECJOIN_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g[0-9]*)$")
    if(kind STREQUAL "LDFLAGS")
        list(APPEND recjoin_hardening_link ${flags})
    else()
        list(APPEND recjoin_hardening_compile ${flags})
    endif()
endforeach()
message(STATUS "Release hardening: ${recjoin_hardening_compile} ${recjoin_hardening_link}")
target_compile_options(recjoin_options INTERFACE "$<$<CONFIG:Release>:${recjoin_hardening_compile}>")
target_link_options(recjoin_options INTERFACE "$<$<CONFIG:Release>:${recjoin_hardening_link}>")
