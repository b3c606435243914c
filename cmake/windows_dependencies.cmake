# The libraries of the Windows build (MinGW-w64), under the names the Linux build's packages give them,
# so the rest of the build is the same on both systems.
#   VIGILATO_WINDOWS_DEPS: the prefixes scripts/windows-deps made (Crypto++, libcurl, cpp-httplib, Firebird's
#   client)
# Header-only libraries and Firebird's headers come from the Debian packages the Linux build installs;
# they are copied into the build folder, since /usr/include as a whole holds Linux's C library headers.
set(VIGILATO_WINDOWS_DEPS "" CACHE STRING "Prefixes of the Windows libraries built by scripts/windows-deps")
list(APPEND CMAKE_FIND_ROOT_PATH ${VIGILATO_WINDOWS_DEPS})

# Windows 7 and later; no min/max macros; wide (UTF-16) Windows calls are named explicitly (…W).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)

set(VIGILATO_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(header_path /usr/include/nlohmann /usr/include/firebird /usr/include/ibase.h /usr/include/iberror.h
                    /usr/include/ib_util.h)
  if(NOT EXISTS ${header_path})
    message(FATAL_ERROR "${header_path} is missing: scripts/install-deps installs it")
  endif()
  file(COPY ${header_path} DESTINATION ${VIGILATO_HOST_HEADERS} FOLLOW_SYMLINK_CHAIN)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${VIGILATO_HOST_HEADERS})
set(FIREBIRD_INCLUDE_DIR ${VIGILATO_HOST_HEADERS})
# fbclient.dll is loaded at run time (src/platform/firebird_client_win32.cpp): nothing to link. The
# programs ship the one scripts/windows-deps builds: it lies beside them in <build>/bin, with the message
# file it reads its errors' texts from and the licence texts that go with it.
set(FIREBIRD_CLIENT_LIBRARY "")
find_file(VIGILATO_FIREBIRD_CLIENT_DLL fbclient.dll PATH_SUFFIXES bin REQUIRED NO_CMAKE_SYSTEM_PATH)
cmake_path(GET VIGILATO_FIREBIRD_CLIENT_DLL PARENT_PATH VIGILATO_FIREBIRD_CLIENT_DIR)
set(VIGILATO_FIREBIRD_CLIENT_FILES fbclient.dll firebird.msg IPLicense.txt IDPLicense.txt libtommath-LICENSE.txt)
set(firebird_client_copies "")
foreach(file ${VIGILATO_FIREBIRD_CLIENT_FILES})
  add_custom_command(OUTPUT ${VIGILATO_PROGRAM_DIR}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${VIGILATO_FIREBIRD_CLIENT_DIR}/${file} ${VIGILATO_PROGRAM_DIR}/
                     DEPENDS ${VIGILATO_FIREBIRD_CLIENT_DIR}/${file})
  list(APPEND firebird_client_copies ${VIGILATO_PROGRAM_DIR}/${file})
endforeach()
add_custom_target(firebird_client_beside_programs ALL DEPENDS ${firebird_client_copies})
set(VIGILATO_FIREBIRD_CLIENT_BESIDE_PROGRAMS ${firebird_client_copies})

# The static zlib, not the import library of zlib1.dll, which Windows does not ship.
find_library(ZLIB_LIBRARY NAMES libz.a REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL CONFIG REQUIRED)

find_library(CRYPTOPP_LIBRARY crypto++ REQUIRED)
find_path(CRYPTOPP_INCLUDE_DIR cryptopp/blowfish.h REQUIRED)
add_library(PkgConfig::CRYPTOPP STATIC IMPORTED)
set_target_properties(PkgConfig::CRYPTOPP PROPERTIES IMPORTED_LOCATION ${CRYPTOPP_LIBRARY})
target_include_directories(PkgConfig::CRYPTOPP SYSTEM INTERFACE ${CRYPTOPP_INCLUDE_DIR})

find_path(CPP_HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
add_library(PkgConfig::CPP_HTTPLIB INTERFACE IMPORTED)
target_include_directories(PkgConfig::CPP_HTTPLIB SYSTEM INTERFACE ${CPP_HTTPLIB_INCLUDE_DIR})
# Compressed replies, as Debian's build of the library has them.
target_compile_definitions(PkgConfig::CPP_HTTPLIB INTERFACE CPPHTTPLIB_ZLIB_SUPPORT)
target_link_libraries(PkgConfig::CPP_HTTPLIB INTERFACE ZLIB::ZLIB ws2_32 crypt32)

# GoogleTest from the sources Debian's googletest package installs.
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(library gtest gtest_main gmock)  # GoogleTest 1.11 and later name them so themselves
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
    target_compile_options(${library} PRIVATE ${VIGILATO_TEST_CODE_OPTIONS})
  endforeach()
endif()
