# FTP client: reply parsing and helpers, the client against a scripted server, and against
# real servers started by tests/support/servers/{pyftpdlib,vsftpd}.sh.
add_library(quenby_ftp_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FakeFtpServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FtpClientTestSupport.cpp)
target_link_libraries(quenby_ftp_test_support PUBLIC quenby_ftp quenby_common Threads::Threads)
target_include_directories(quenby_ftp_test_support PUBLIC ${PROJECT_SOURCE_DIR})

quenby_add_test(quenby_ftp_reply_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpReplyTest.cpp
    LIBS quenby_ftp_test_support)

quenby_add_test(quenby_ftp_client_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpClientFakeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FtpTransferFakeTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/FtpHostileServerTest.cpp
    LIBS quenby_ftp_test_support)

# pyftpdlib can stall a transfer while another session is busy (curl sees it too), so the
# tests against real servers take their turns.
quenby_add_test(quenby_ftp_server_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpRealServerTest.cpp
    LIBS quenby_ftp_test_support
    LABELS server
    RESOURCE_LOCK ftp_servers)
