# Shared part of the Windows toolchain files: Debian's MinGW-w64 compilers of the posix-threads variant
# (the win32 variant has no std::thread), the C++ runtime linked in (-static) so the programs need no
# DLL of the compiler, and Wine to run what the build makes (tests, test discovery).
# The including file sets VIGILATO_MINGW_TRIPLET (e.g. x86_64-w64-mingw32) and VIGILATO_WINDOWS_TARGET
# (x64 or x86).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VIGILATO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VIGILATO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VIGILATO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree (and the prefixes the project adds); programs from here.
set(CMAKE_FIND_ROOT_PATH /usr/${VIGILATO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
# -O2 as the Linux build: at -O3 GCC 12 warns falsely (-Wrestrict) inside libstdc++'s string code.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of Release builds")

get_filename_component(VIGILATO_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VIGILATO_WINE_RUN} ${VIGILATO_WINDOWS_TARGET})
# Where the Wine prefixes live (scripts/wine-run makes one on first use). Tests that show windows on a
# virtual display, or end the Wine session, get a prefix of their own: a prefix's desktop belongs to the
# display of the program that started its session, and ending a session ends every program in it. Each
# target's tests have their own (as scripts/wine-run's default prefix is the target's): the x86 tests run
# beside the x64 ones, and programs in one prefix share its services, registry and single-instance names.
if(DEFINED ENV{XDG_CACHE_HOME})
  set(VIGILATO_WINE_PREFIXES "$ENV{XDG_CACHE_HOME}/vigilato/${VIGILATO_WINDOWS_TARGET}")
else()
  set(VIGILATO_WINE_PREFIXES "$ENV{HOME}/.cache/vigilato/${VIGILATO_WINDOWS_TARGET}")
endif()
