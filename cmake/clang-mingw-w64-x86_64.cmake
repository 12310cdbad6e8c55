# Cross-compiling from Linux with Debian's clang 19 and lld 19 against the mingw-w64 headers and the
# posix-thread libstdc++ 12 that the GCC build uses. libstdc++ was built by GCC with emulated
# thread-local storage, so clang must use the same, and -pthread links winpthreads for std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_RC_COMPILER llvm-windres-19)
set(CMAKE_AR llvm-ar-19)
set(CMAKE_RANLIB llvm-ranlib-19)
set(CMAKE_NM llvm-nm-19)
set(CMAKE_DLLTOOL llvm-dlltool-19)
set(CMAKE_OBJCOPY llvm-objcopy-19)
set(CMAKE_STRIP llvm-strip-19)
set(CMAKE_C_FLAGS_INIT "-femulated-tls -pthread")
set(CMAKE_CXX_FLAGS_INIT "-femulated-tls -pthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -pthread")
# llvm-windres preprocesses with clang for the target this BFD name stands for (mingw-w64 headers).
set(CMAKE_RC_FLAGS_INIT "--target=pe-x86-64")
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages of the Linux host (its GoogleTest, say) are no use to a Windows program.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
