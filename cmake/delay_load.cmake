# Delay-load import libraries for system DLLs that only a job or the window needs. Wine maps and
# initialises every imported DLL at start, which doubled the time of the console short cut; a
# delay-loaded DLL is loaded at its first call instead. Made once per build tree with dlltool from
# the toolchain's own import libraries; without the tools or libraries the usual imports stay.
function(gravelorn_delay_load_libraries out)
    set(made)
    set(${out} "" PARENT_SCOPE)
    if(NOT CMAKE_NM OR NOT CMAKE_DLLTOOL)
        return()
    endif()
    foreach(dll IN LISTS ARGN)
        set(library ${CMAKE_BINARY_DIR}/delay-load/lib${dll}_delay.a)
        if(NOT EXISTS ${library})
            find_library(import_${dll} NAMES lib${dll}.a ${dll})
            if(NOT import_${dll})
                return()
            endif()
            execute_process(COMMAND ${CMAKE_NM} ${import_${dll}} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
            string(REGEX MATCHALL " I __imp_[^\r\n]+" imports "${symbols}")
            list(TRANSFORM imports REPLACE " I __imp_" "")
            list(REMOVE_DUPLICATES imports)
            list(JOIN imports "\n" exports)
            file(WRITE ${CMAKE_BINARY_DIR}/delay-load/${dll}.def "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
            execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${CMAKE_BINARY_DIR}/delay-load/${dll}.def
                                    --dllname ${dll}.dll --output-delaylib ${library}
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()
        list(APPEND made ${library})
    endforeach()
    set(${out} ${made} PARENT_SCOPE)
endfunction()
