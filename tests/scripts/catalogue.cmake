quenby_add_test(quenby_failure_record_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/LocaleSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FailureRecordTest.cpp
    LIBS quenby_scriptrun
    LABELS scripts)
quenby_add_test(quenby_catalogue_run_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/CatalogueFixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CatalogueRunTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LocaleSupport.cpp
    LIBS quenby_scriptrun quenby_firebird_leaks
    LABELS scripts firebird)
