function(celloria_set_warnings target)
  # Our own targets only: a project that uses the installed package keeps its own warning flags.
  target_compile_options(${target} INTERFACE $<BUILD_INTERFACE:-Wall -Wextra>)
  if(CELLORIA_WERROR)
    target_compile_options(${target} INTERFACE $<BUILD_INTERFACE:-Werror>)
  endif()
endfunction()
