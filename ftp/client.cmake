# The FTP client: control connection, replies, session commands and data transfers. No Qt.
add_library(quenby_ftp STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FtpClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FtpConnection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FtpErrors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FtpReply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FtpStream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputBuffer.cpp)
target_link_libraries(quenby_ftp PUBLIC quenby_platform_net quenby_ftplist quenby_common)
