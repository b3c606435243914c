# 32-bit Windows (x86), cross-built with MinGW-w64 and run under Wine: cmake -DCMAKE_TOOLCHAIN_FILE=...
# A process loads only a Firebird client of its own bitness, and the client a station's software uses is
# most often the 32-bit one.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VIGILATO_MINGW_TRIPLET i686-w64-mingw32)
set(VIGILATO_WINDOWS_TARGET x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-posix.cmake)
