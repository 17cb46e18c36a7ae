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
