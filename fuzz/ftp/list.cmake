quenby_add_fuzzer(fuzz_ftp_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpListFuzz.cpp LIBS quenby_ftplist)
