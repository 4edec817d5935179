# SPDX-License-Identifier: MIT
# Our own targets build with these; the toolkit's headers come in as system headers.
option(CORVANE_WERROR "Treat compiler warnings in our own code as errors" OFF)

function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  if(CORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
