# Directory listing parser: plain C++, no Qt.
add_library(quenby_ftplist STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FtpList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FtpListLines.cpp)
target_link_libraries(quenby_ftplist PUBLIC quenby_platform quenby_common)
