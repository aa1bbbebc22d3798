# Script runner: executes split statements over the Firebird layer. No Qt.
add_library(quenby_sqlscript STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SqlScript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SqlScriptSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SqlScriptText.cpp)
target_link_libraries(quenby_sqlscript PUBLIC quenby_sqlparser quenby_fb quenby_common)
