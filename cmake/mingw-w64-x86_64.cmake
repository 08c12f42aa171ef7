# Cross build of Windows executables (x86-64) with Debian's mingw-w64 toolchain
# (package g++-mingw-w64-x86-64-posix); wine runs the built programs and tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# Libraries and headers come from the toolchain's own tree only; build tools
# (Python for the black-box tests) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Statically linked, so the .exe needs none of the toolchain's DLLs (libstdc++,
# libgcc, winpthread): a user copies the file alone, and wine does not fail
# silently on a missing DLL. No link time stamp in the executable's header, so
# that two builds of the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# CTest, and the test discovery of GoogleTest, run the executables through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
