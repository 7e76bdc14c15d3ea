# Packs the folder BASE (below the working folder) into ZIP, every entry
# dated as the source is: SOURCE_DATE_EPOCH when the environment sets it,
# else the date of the commit checked out in SOURCE_DIR, else 2000-01-01
# (a source tree outside git). The same source then gives the same bytes.
# Usage: cmake -DSOURCE_DIR=... -DBASE=... -DZIP=... -P make-zip.cmake
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_program(git git)
    if(git)
        execute_process(COMMAND ${git} -C ${SOURCE_DIR} log -1 --format=%ct
            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result ERROR_QUIET)
        if(result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
            set(ENV{SOURCE_DATE_EPOCH} ${epoch})
        endif()
    endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    # string(TIMESTAMP) gives SOURCE_DATE_EPOCH's time when it is set.
    string(TIMESTAMP mtime "%Y-%m-%d %H:%M:%S UTC" UTC)
else()
    set(mtime "2000-01-01 00:00:00 UTC")
endif()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip --mtime=${mtime} ${BASE}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not pack ${ZIP}")
endif()
