# Compiler settings shared by every target of the project.
function(tqx_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TQX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(TQX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The brick's static build: absolute addresses rather than the compiler's
# default position-independent code, so that the searches read a table
# without first loading its address from the global offset table (3 % fewer
# instructions per search on the brick, and one hot page less).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL arm)
  add_compile_options(-fno-pie)
  add_link_options(-no-pie)
endif()

# Internal errors name their source as the project sees it
# ("solver/cube_idx.h:55"), not the build machine's path.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
