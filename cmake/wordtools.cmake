# What both builds of the project's C++ share, the host's and the Windows
# one: the language, the warnings, and where the project's own sources are
# (project_root).
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
add_compile_options(-Wall -Wextra -Wmissing-declarations)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH project_root)

# A build that names no type of its own gets this one.
macro(default_build_type type)
  if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE ${type} CACHE STRING "Build type" FORCE)
  endif()
endmacro()
