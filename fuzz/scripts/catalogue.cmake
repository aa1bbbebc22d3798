quenby_add_fuzzer(fuzz_failure_record
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FailureRecordFuzz.cpp ${PROJECT_SOURCE_DIR}/scripts/FailureRecord.cpp
    LIBS quenby_platform)
