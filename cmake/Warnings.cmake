# SPDX-License-Identifier: MIT
# Our own targets build with these; the toolkit's headers come in as system headers.
function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
