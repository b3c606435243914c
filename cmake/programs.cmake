# Every program the build makes (the desktop program, the tools, the benchmark and the screenshot
# renderers) lands in one folder, <build>/bin, so the scripts take them from one place and a program
# moved in the source tree does not move in the build. Test programs stay beside their sources' build
# folders: some of them must not find what lies beside the programs (a Firebird client, for one).
set(VIGILATO_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)

# On Windows a program, even one built alone (the scripts name the programs they run), brings the Firebird
# client it loads at run time into the same folder.
function(vigilato_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VIGILATO_PROGRAM_DIR})
  if(WIN32)
    add_dependencies(${target} firebird_client_beside_programs)
  endif()
endfunction()

# On Windows every executable, the test programs' included, is marked Terminal-Server aware, as a
# station's remote sessions expect: the system then spares it the compatibility shims it applies to
# programs that are not.
if(WIN32)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--tsaware>")
endif()
