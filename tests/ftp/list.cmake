# Listing parser and the date-time conversions it relies on.
quenby_add_test(ftp_list_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/FtpListUnixTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FtpListDosTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FtpListLoadTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DateTimeTest.cpp
    LIBS quenby_ftplist)
