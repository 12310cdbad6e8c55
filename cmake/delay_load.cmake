# Delay-loads system DLLs that only a job or the window needs. Wine maps and initialises every
# imported DLL at start, which doubled the time of the console short cut; a delay-loaded DLL is
# loaded at its first call instead. Each toolchain does it its own way, or not at all:
#   MSVC:    /DELAYLOAD with delayimp.lib;
#   lld:     its own --delayload with mingw-w64's __delayLoadHelper2 (libdelayimp). lld delays
#            only imports from short import libraries (llvm-dlltool's format, llvm-mingw's own),
#            so import libraries of that format are made with llvm-dlltool first;
#   GNU ld:  delay-load import libraries made by GNU dlltool. lld must never get these: it puts
#            their import slots in read-only .rdata and the first call crashes.
# Anything else links the usual imports. GRAVELORN_DELAY_LOAD says which way was taken.
include(CheckLinkerFlag)

# Writes a module definition file with every function the toolchain's import library of the DLL
# names; empty when the library or the tools are missing.
function(gravelorn_dll_exports dll out)
    set(${out} "" PARENT_SCOPE)
    find_library(import_${dll} NAMES lib${dll}.a ${dll})
    if(NOT import_${dll} OR NOT CMAKE_NM)
        return()
    endif()
    execute_process(COMMAND ${CMAKE_NM} ${import_${dll}} OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
        return()
    endif()
    # GNU import libraries list the slots as "I", short import libraries as "T".
    string(REGEX MATCHALL " [IT] __imp_[^\r\n]+" imports "${symbols}")
    list(TRANSFORM imports REPLACE " [IT] __imp_" "")
    list(REMOVE_DUPLICATES imports)
    if(NOT imports)
        return()
    endif()
    list(JOIN imports "\n" exports)
    set(def ${CMAKE_BINARY_DIR}/delay-load/${dll}.def)
    file(WRITE ${def} "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
    set(${out} ${def} PARENT_SCOPE)
endfunction()

# Makes one import library per DLL with the given dlltool command line (the .def file and the
# output are appended); false in out when any of them fails.
function(gravelorn_make_import_libraries out suffix)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DLLS;COMMAND")
    set(made)
    foreach(dll IN LISTS arg_DLLS)
        set(library ${CMAKE_BINARY_DIR}/delay-load/lib${dll}${suffix}.a)
        if(NOT EXISTS ${library})
            gravelorn_dll_exports(${dll} def)
            if(NOT def)
                set(${out} "" PARENT_SCOPE)
                return()
            endif()
            string(REPLACE "<DEF>" "${def}" command "${arg_COMMAND}")
            string(REPLACE "<DLL>" "${dll}.dll" command "${command}")
            string(REPLACE "<OUT>" "${library}" command "${command}")
            execute_process(COMMAND ${command} RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
            if(failed OR NOT EXISTS ${library})
                file(REMOVE ${library})
                set(${out} "" PARENT_SCOPE)
                return()
            endif()
        endif()
        list(APPEND made ${library})
    endforeach()
    set(${out} ${made} PARENT_SCOPE)
endfunction()

function(gravelorn_delay_load target)
    set(dlls ${ARGN})
    set(GRAVELORN_DELAY_LOAD "none" CACHE INTERNAL "")
    if(MSVC)
        foreach(dll IN LISTS dlls)
            target_link_options(${target} PRIVATE /DELAYLOAD:${dll}.dll)
        endforeach()
        # The imports that are left resolved from the system folder only (LOAD_LIBRARY_SEARCH_SYSTEM32).
        target_link_options(${target} PRIVATE /DEPENDENTLOADFLAG:0x800)
        target_link_libraries(${target} PRIVATE delayimp)
        set(GRAVELORN_DELAY_LOAD "msvc" CACHE INTERNAL "")
        return()
    endif()
    if(NOT MINGW)
        return()
    endif()
    set(dlltool_version "")
    if(CMAKE_DLLTOOL)
        execute_process(COMMAND ${CMAKE_DLLTOOL} --version OUTPUT_VARIABLE dlltool_version ERROR_VARIABLE dlltool_version)
    endif()

    check_linker_flag(CXX "-Wl,--delayload=user32.dll" GRAVELORN_LINKER_DELAYLOAD)
    if(GRAVELORN_LINKER_DELAYLOAD)
        if(dlltool_version MATCHES "llvm-dlltool")
            set(llvm_dlltool ${CMAKE_DLLTOOL})
        else()
            find_program(llvm_dlltool NAMES llvm-dlltool llvm-dlltool-19)
        endif()
        if(NOT llvm_dlltool)
            return()
        endif()
        gravelorn_make_import_libraries(libraries "_short" DLLS ${dlls}
            COMMAND ${llvm_dlltool} -m i386:x86-64 -d <DEF> -D <DLL> -l <OUT>)
        if(NOT libraries)
            return()
        endif()
        foreach(dll IN LISTS dlls)
            target_link_options(${target} PRIVATE -Wl,--delayload=${dll}.dll)
        endforeach()
        target_link_libraries(${target} PRIVATE ${libraries} delayimp)
        set(GRAVELORN_DELAY_LOAD "lld" CACHE INTERNAL "")
        return()
    endif()

    if(NOT dlltool_version MATCHES "GNU")
        return()
    endif()
    gravelorn_make_import_libraries(libraries "_delay" DLLS ${dlls}
        COMMAND ${CMAKE_DLLTOOL} --input-def <DEF> --dllname <DLL> --output-delaylib <OUT>)
    if(libraries)
        target_link_libraries(${target} PRIVATE ${libraries})
        set(GRAVELORN_DELAY_LOAD "dlltool" CACHE INTERNAL "")
    endif()
endfunction()
