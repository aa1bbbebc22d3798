# The script-checking screen: a Qt library apart from the Qt-free splitter and runner.
# Sources of the script run beyond uAguardeRun.cpp join it from aguarde_run.cmake.
add_library(quenby_aguarde STATIC
    ${CMAKE_CURRENT_LIST_DIR}/uAguarde.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uAguardeRun.cpp)
target_link_libraries(quenby_aguarde PUBLIC quenby_sqlscript quenby_db quenby_fb quenby_platform_gui quenby_widgets
    quenby_installation)
include(${CMAKE_CURRENT_LIST_DIR}/aguarde_run.cmake OPTIONAL)
