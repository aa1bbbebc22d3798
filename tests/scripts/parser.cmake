quenby_add_test(quenby_parser_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ParserTestSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ParserClassifyTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ParserSplitTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ParserRunTest.cpp
    LIBS quenby_sqlparser
    LABELS scripts)
