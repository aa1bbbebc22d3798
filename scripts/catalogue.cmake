# The catalogue run and its failure record: the script update's logic, driven by the
# script-checking screen. No Qt.
add_library(quenby_scriptrun STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CatalogueRun.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FailureRecord.cpp)
target_link_libraries(quenby_scriptrun PUBLIC quenby_sqlscript quenby_db quenby_platform quenby_common)
set_target_properties(quenby_scriptrun PROPERTIES AUTOMOC OFF)
