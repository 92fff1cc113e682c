# Warnings for our own targets only; -Werror stays private so consumers and third-party code are unaffected.
function(vellum_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Werror=return-type -Werror)
endfunction()
