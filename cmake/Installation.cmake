# The installation values: one place, settable per deployment as cache variables
# (cmake -DQUENBY_WEB_SERVER_HOST=...). Left empty, a variable takes the default below. They
# end up in "installation/InstallationValues.h" of the interface target quenby_installation.
#
# The catalogue login defaults are "quenbycat1" and "Cat4logo-Quenby-18" scrambled with k = 1,
# the login the test catalogue server creates.
set(_defaults
    WEB_SERVER_HOST "www.darvell.com.br" "Host of the maker's web server (WinRAR download)"
    UPDATE_SERVER_HOST "ftp.darvell.com.br" "Default FTP host of the update server"
    FTP_ACCOUNT_NAME "lanovira" "FTP account name of the update run"
    CATALOGUE_USER_SCRAMBLED "1txhqe|fdw4"
    "Catalogue user name, scrambled: 11 characters, a digit k, then the name raised by 3*k"
    CATALOGUE_PASSWORD_SCRAMBLED "1Fdw7orjr0Txhqe|04\\;"
    "Catalogue password, scrambled: 19 characters, a digit k, then the password raised by 3*k"
    FTP_READ_TIMEOUT_MS "60000" "FTP read time-out in milliseconds")

# Build trees configured when the default catalogue password was another one still cache it.
if(QUENBY_CATALOGUE_PASSWORD_SCRAMBLED STREQUAL "2Rgtu|oxg)Inkiq868:")
    set(QUENBY_CATALOGUE_PASSWORD_SCRAMBLED "" CACHE STRING "" FORCE)
endif()

list(LENGTH _defaults _count)
math(EXPR _last "${_count} - 1")
foreach(_i RANGE 0 ${_last} 3)
    math(EXPR _j "${_i} + 1")
    math(EXPR _k "${_i} + 2")
    list(GET _defaults ${_i} _name)
    list(GET _defaults ${_j} _default)
    list(GET _defaults ${_k} _doc)
    set(QUENBY_${_name} "" CACHE STRING "${_doc} (empty: ${_default})")
    if(QUENBY_${_name} STREQUAL "")
        set(_value "${_default}")
    else()
        set(_value "${QUENBY_${_name}}")
    endif()
    # C string literal body: backslashes and quotes escaped.
    string(REPLACE "\\" "\\\\" _literal "${_value}")
    string(REPLACE "\"" "\\\"" _literal "${_literal}")
    set(QUENBY_${_name}_C "${_literal}")
    set(QUENBY_${_name}_VALUE "${_value}")
endforeach()

string(LENGTH "${QUENBY_CATALOGUE_USER_SCRAMBLED_VALUE}" _len)
if(NOT _len EQUAL 11)
    message(FATAL_ERROR "QUENBY_CATALOGUE_USER_SCRAMBLED must be 11 characters long")
endif()
string(LENGTH "${QUENBY_CATALOGUE_PASSWORD_SCRAMBLED_VALUE}" _len)
if(NOT _len EQUAL 19)
    message(FATAL_ERROR "QUENBY_CATALOGUE_PASSWORD_SCRAMBLED must be 19 characters long")
endif()
if(NOT QUENBY_FTP_READ_TIMEOUT_MS_VALUE MATCHES "^[0-9]+$")
    message(FATAL_ERROR "QUENBY_FTP_READ_TIMEOUT_MS must be a whole number of milliseconds")
endif()


set(_generated ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/InstallationValues.h.in ${_generated}/installation/InstallationValues.h @ONLY)
add_library(quenby_installation INTERFACE)
target_include_directories(quenby_installation INTERFACE ${_generated})
