# Batched compilation (VIGILATO_UNITY, on in scripts/build and scripts/build-windows): each target's C++
# sources are compiled a few at a time, each batch one translation unit that includes them, so the heavy
# headers (GoogleTest, Firebird's interfaces, the JSON and HTTP libraries, windows.h) are parsed once per
# batch rather than once per file. A clean Linux build takes some 40 % less processor time, and half the
# time on two processors.
#
# CMake's own unity build names each source by its absolute path inside the batch file, so a clone in
# another folder (CI builds a fresh clone every time) would miss the compiler cache on every batch. These
# batch files name their sources relative to themselves instead: the same text in every clone whose build
# folder sits at the same place in it.
#
# The sources of one batch share a translation unit: names in their anonymous namespaces must differ.
option(VIGILATO_UNITY "Compile each target's C++ sources in batches" OFF)
set(VIGILATO_UNITY_BATCH_SIZE 8 CACHE STRING "C++ sources per batch of a batched compilation")

# Every target defined in `directory` and the folders below it.
function(vigilato_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    vigilato_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Written only when its text changes, so that configuring again recompiles nothing.
function(vigilato_write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} current)
    if(current STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

# Writes the batch files of one target and compiles them in place of its C++ sources. Sources the build
# generates, sources named through generator expressions, sources with compile settings of their own and
# targets whose sources Qt's moc scans (it reads the target's own files) are left as they are.
function(vigilato_compile_in_batches target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batch_dir ${binary_dir}/batches)
  set(batched)
  set(kept)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.cpp$")
      list(APPEND kept ${source})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE absolute)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${absolute} generated)
    # A source with compile settings of its own keeps them only when compiled on its own.
    get_source_file_property(definitions ${absolute} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(options ${absolute} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(generated OR definitions OR options)
      list(APPEND kept ${source})
    else()
      list(APPEND batched ${absolute})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  list(SORT batched)
  set(batch_files)
  set(first 0)
  while(first LESS count)
    list(SUBLIST batched ${first} ${VIGILATO_UNITY_BATCH_SIZE} batch)
    math(EXPR index "${first} / ${VIGILATO_UNITY_BATCH_SIZE}")
    set(content "// Made by the build: a batch of ${target}'s sources compiled as one (cmake/unity_batches.cmake).\n")
    foreach(source IN LISTS batch)
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${batch_dir} OUTPUT_VARIABLE relative)
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(batch_file ${batch_dir}/${target}_${index}.cpp)
    vigilato_write_if_changed(${batch_file} "${content}")
    list(APPEND batch_files ${batch_file})
    math(EXPR first "${first} + ${VIGILATO_UNITY_BATCH_SIZE}")
  endwhile()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
endfunction()

function(vigilato_compile_all_in_batches)
  if(NOT VIGILATO_UNITY)
    return()
  endif()
  vigilato_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    vigilato_compile_in_batches(${target})
  endforeach()
endfunction()
