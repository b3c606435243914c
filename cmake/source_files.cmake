# For the checks run as scripts (cmake -DSOURCE_DIR=<top of the sources> -P ...): the .h and .cpp files
# under SOURCE_DIR/src, relative to it. Stops the check, named `check`, when SOURCE_DIR is not set or
# holds no sources, so a wrong folder cannot pass for a clean one.
function(vigilato_source_files check out)
  if(NOT SOURCE_DIR)
    message(FATAL_ERROR "${check}: SOURCE_DIR is not set")
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
  if(NOT files)
    message(FATAL_ERROR "${check}: no files found under ${SOURCE_DIR}/src")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
