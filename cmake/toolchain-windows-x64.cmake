# 64-bit Windows (x64), cross-built with MinGW-w64 and run under Wine: cmake -DCMAKE_TOOLCHAIN_FILE=...
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VIGILATO_MINGW_TRIPLET x86_64-w64-mingw32)
set(VIGILATO_WINDOWS_TARGET x64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-posix.cmake)
