quenby_add_test(quenby_catalogue_text_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/LocaleSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FailureRecordTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CatalogueTextTest.cpp
    LIBS quenby_scriptrun
    LABELS scripts)
quenby_add_test(quenby_catalogue_run_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CatalogueFixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CatalogueRunTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LocaleSupport.cpp
    LIBS quenby_scriptrun quenby_firebird_leaks
    LABELS scripts firebird)
quenby_add_test(quenby_aguarde_run_tests GUI
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CatalogueFixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/AguardeRunTest.cpp
        ${PROJECT_SOURCE_DIR}/tests/ui/WindowDriver.cpp
    LIBS quenby_aguarde quenby_firebird_leaks
    LABELS scripts firebird)
# The loop closed: the program itself is started on the record that a run wrote.
target_compile_definitions(quenby_aguarde_run_tests PRIVATE QUENBY_PROGRAM="$<TARGET_FILE:quenbyupdate>")
add_dependencies(quenby_aguarde_run_tests quenbyupdate)
# Locales the tests make for themselves, kept between runs.
foreach(_t quenby_catalogue_text_tests quenby_catalogue_run_tests)
    target_compile_definitions(${_t} PRIVATE QUENBY_TEST_LOCALES_DIR="${CMAKE_BINARY_DIR}/test-locales")
endforeach()
quenby_add_test(quenby_runner_data_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/RunnerFixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/RunnerDataChangeTest.cpp
    LIBS quenby_sqlscript quenby_firebird_leaks
    LABELS scripts firebird)
