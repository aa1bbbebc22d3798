quenby_add_fuzzer(fuzz_sqlparser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_sqlparser.cpp
    LIBS quenby_sqlparser)
