# Warnings are errors on both targets.
function(vorn_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow -Wnon-virtual-dtor
                                             -Wconversion -Wsign-conversion -Wno-unused-parameter)
endfunction()

# Warnings for test code: the same, less the noise GoogleTest's macros cause.
function(vorn_test_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()
