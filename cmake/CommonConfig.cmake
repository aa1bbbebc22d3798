# One place for compiler flags: every target links quenby_common.
add_library(quenby_common INTERFACE)
target_compile_features(quenby_common INTERFACE cxx_std_20)
target_compile_options(quenby_common INTERFACE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Werror)
target_compile_definitions(quenby_common INTERFACE
    _GLIBCXX_ASSERTIONS
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH)

option(QUENBY_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUENBY_SANITIZE)
    set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(quenby_common INTERFACE ${_san})
    target_link_options(quenby_common INTERFACE ${_san})
endif()

# libFuzzer targets need clang; they are built only when asked for.
option(QUENBY_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(QUENBY_FUZZ)
    set(_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(quenby_common INTERFACE ${_fuzz})
    target_link_options(quenby_common INTERFACE -fsanitize=address,undefined)
endif()
