quenby_add_test(quenby_runner_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/RunnerFixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RunnerTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RunnerStatementsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RunnerTextTest.cpp
    LIBS quenby_sqlscript quenby_firebird_leaks
    LABELS firebird)
