# Additional clean files
cmake_minimum_required(VERSION 3.16)

if("${CONFIG}" STREQUAL "" OR "${CONFIG}" STREQUAL "RelWithDebInfo")
  file(REMOVE_RECURSE
  "CMakeFiles/vigilato_ui_autogen.dir/AutogenUsed.txt"
  "CMakeFiles/vigilato_ui_autogen.dir/ParseCache.txt"
  "vigilato_ui_autogen"
  )
endif()
