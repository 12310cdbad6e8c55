# nlohmann/json, the program's JSON reader: header-only. A cross build must never search the build
# machine's /usr/include, so the library's own folder is copied into the build tree and only that
# copy is put on the include path. Point NLOHMANN_JSON_INCLUDE_DIR at the folder that holds
# nlohmann/json.hpp when it lives elsewhere (vcpkg, MSYS2, the single-header release).
set(NLOHMANN_JSON_INCLUDE_DIR "" CACHE PATH "Folder that holds nlohmann/json.hpp")
if(NOT NLOHMANN_JSON_INCLUDE_DIR)
    foreach(candidate /usr/include /usr/local/include $ENV{VCPKG_ROOT}/installed/x64-windows/include
                      $ENV{MINGW_PREFIX}/include)
        if(EXISTS "${candidate}/nlohmann/json.hpp")
            set(NLOHMANN_JSON_INCLUDE_DIR "${candidate}" CACHE PATH "Folder that holds nlohmann/json.hpp" FORCE)
            break()
        endif()
    endforeach()
endif()
if(NOT EXISTS "${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann/json.hpp")
    message(FATAL_ERROR "nlohmann/json not found: install nlohmann-json3-dev (scripts/install-deps.sh) or set "
                        "NLOHMANN_JSON_INCLUDE_DIR to the folder that holds nlohmann/json.hpp")
endif()
set(NLOHMANN_JSON_COPY ${CMAKE_BINARY_DIR}/third_party/nlohmann_json)
file(COPY "${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann" DESTINATION ${NLOHMANN_JSON_COPY})
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${NLOHMANN_JSON_COPY})
# No stream input or output: the release build carries no iostreams.
target_compile_definitions(nlohmann_json_headers INTERFACE JSON_NO_IO JSON_USE_IMPLICIT_CONVERSIONS=0)
