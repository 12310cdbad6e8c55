# Release builds make a small executable: optimised for size, every function and object in a
# section of its own so that the linker drops what nothing calls, and no symbol table (more than
# half of an unstripped file, and never loaded). GRAVELORN_OPTIMIZE picks -O2 instead where a
# benchmark figure shows it faster.
set(GRAVELORN_OPTIMIZE "-Os" CACHE STRING "Optimisation of release builds with GCC or clang (-Os or -O2)")
if(MSVC)
    add_compile_options("$<$<CONFIG:Release>:/O1;/Gy;/Gw>")
    add_link_options("$<$<CONFIG:Release>:/OPT:REF;/OPT:ICF>")
else()
    # Placed after CMAKE_CXX_FLAGS_RELEASE, so this level replaces its -O3.
    add_compile_options("$<$<CONFIG:Release>:${GRAVELORN_OPTIMIZE};-ffunction-sections;-fdata-sections>")
    add_link_options("$<$<CONFIG:Release>:-Wl,--gc-sections;-s>")
endif()

# The executable's link map, for bench/size_report.py: what each library and object adds.
function(gravelorn_link_map target)
    set(map ${CMAKE_BINARY_DIR}/${target}.map)
    if(MSVC)
        target_link_options(${target} PRIVATE /MAP:${map})
    else()
        target_link_options(${target} PRIVATE -Wl,-Map=${map})
    endif()
endfunction()

# Signs the executable with signtool when a certificate is configured:
#   GRAVELORN_SIGN_CERTIFICATE  a .pfx file, or the SHA-1 thumbprint of a certificate in the
#                               user's certificate store
#   GRAVELORN_SIGN_PASSWORD     environment variable with the .pfx file's password, read when the
#                               target runs (so it is never written into the build tree)
#   GRAVELORN_SIGN_TIMESTAMP    the RFC 3161 time-stamp server (default below)
# `cmake --build <tree> --target sign` then signs and verifies; without a certificate or signtool
# it says so and does nothing, so an unsigned build never fails for it.
set(GRAVELORN_SIGN_CERTIFICATE "" CACHE STRING "Code-signing certificate: a .pfx file or a certificate thumbprint")
set(GRAVELORN_SIGN_TIMESTAMP "http://timestamp.digicert.com" CACHE STRING "RFC 3161 time-stamp server")
# signtool comes with the Windows SDK, which doesn't put it on PATH; the newest one wins.
file(GLOB sdk_tools "$ENV{ProgramFiles\(x86\)}/Windows Kits/10/bin/*/x64")
list(SORT sdk_tools ORDER DESCENDING)
find_program(GRAVELORN_SIGNTOOL signtool PATHS ${sdk_tools})

function(gravelorn_sign_target target)
    add_custom_target(sign
        COMMAND ${CMAKE_COMMAND}
            -DFILE=$<TARGET_FILE:${target}>
            -DSIGNTOOL=${GRAVELORN_SIGNTOOL}
            -DCERTIFICATE=${GRAVELORN_SIGN_CERTIFICATE}
            -DTIMESTAMP=${GRAVELORN_SIGN_TIMESTAMP}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sign.cmake
        DEPENDS ${target}
        VERBATIM
        COMMENT "Signing ${target}")
endfunction()
