# One place for the warnings of our own code. DAVA_WERROR turns them into errors (CI sets it).
option(DAVA_WERROR "Treat warnings in our own code as errors" OFF)

function(dava_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(DAVA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
