# Every program the build makes (the desktop program, the tools, the benchmark and the screenshot
# renderers) lands in one folder, <build>/bin, so the scripts take them from one place and a program
# moved in the source tree does not move in the build. Test programs stay beside their sources' build
# folders: some of them must not find what lies beside the programs (a Firebird client, for one).
set(VIGILATO_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)

# On Windows every program states in a manifest that it runs with the rights of whoever starts it
# (asInvoker): Windows otherwise asks to elevate a 32-bit program whose name looks like an installer's and
# silently redirects a 32-bit program's writes where its user may not write. A program with a manifest of
# its own (the desktop program's) states it there.
if(WIN32)
  set(VIGILATO_AS_INVOKER_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/as_invoker.manifest)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/as_invoker.rc.in ${CMAKE_BINARY_DIR}/as_invoker.rc @ONLY)
endif()
function(vigilato_as_invoker target)
  if(WIN32)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/as_invoker.rc)
  endif()
endfunction()

# On Windows a program, even one built alone (the scripts name the programs they run), brings the Firebird
# client it loads at run time into the same folder. OWN_MANIFEST: the program's resources carry its manifest.
function(vigilato_program target)
  cmake_parse_arguments(PARSE_ARGV 1 program "OWN_MANIFEST" "" "")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VIGILATO_PROGRAM_DIR})
  if(WIN32)
    add_dependencies(${target} firebird_client_beside_programs)
    if(NOT program_OWN_MANIFEST)
      vigilato_as_invoker(${target})
    endif()
  endif()
endfunction()

# On Windows every executable, the test programs' included, is marked Terminal-Server aware, as a
# station's remote sessions expect: the system then spares it the compatibility shims it applies to
# programs that are not.
if(WIN32)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--tsaware>")
endif()
