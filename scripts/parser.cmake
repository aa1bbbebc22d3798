# Statement splitter: plain C++, no Qt.
add_library(quenby_sqlparser STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SqlScriptParser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SqlStatementKind.cpp)
target_link_libraries(quenby_sqlparser PUBLIC quenby_platform quenby_common)
