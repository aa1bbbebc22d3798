quenby_add_fuzzer(fuzz_ftp_reply SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpReplyFuzz.cpp LIBS quenby_ftp)
quenby_add_fuzzer(fuzz_ftp_pasv SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpPasvFuzz.cpp LIBS quenby_ftp)
