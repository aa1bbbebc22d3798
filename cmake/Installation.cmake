# The installation values: one place, settable per deployment as cache variables
# (cmake -DQUENBY_WEB_SERVER_HOST=... ). They end up in "installation/InstallationValues.h"
# of the interface target quenby_installation.
set(QUENBY_WEB_SERVER_HOST "www.darvell.com.br" CACHE STRING "Host of the maker's web server (WinRAR download)")
set(QUENBY_UPDATE_SERVER_HOST "ftp.darvell.com.br" CACHE STRING "Default FTP host of the update server")
set(QUENBY_FTP_ACCOUNT_NAME "lanovira" CACHE STRING "FTP account name of the update run")
# "quenbycat1" and "Lanovira#Check2024" scrambled with k = 1 and k = 2.
set(QUENBY_CATALOGUE_USER_SCRAMBLED "1txhqe|fdw4" CACHE STRING
    "Catalogue user name, scrambled (11 characters: a digit k, then the name raised by 3*k)")
set(QUENBY_CATALOGUE_PASSWORD_SCRAMBLED "2Rgtu|oxg)Inkiq868:" CACHE STRING
    "Catalogue password, scrambled (19 characters: a digit k, then the password raised by 3*k)")
set(QUENBY_FTP_READ_TIMEOUT_MS "60000" CACHE STRING "FTP read time-out in milliseconds")

string(LENGTH "${QUENBY_CATALOGUE_USER_SCRAMBLED}" _len)
if(NOT _len EQUAL 11)
    message(FATAL_ERROR "QUENBY_CATALOGUE_USER_SCRAMBLED must be 11 characters long")
endif()
string(LENGTH "${QUENBY_CATALOGUE_PASSWORD_SCRAMBLED}" _len)
if(NOT _len EQUAL 19)
    message(FATAL_ERROR "QUENBY_CATALOGUE_PASSWORD_SCRAMBLED must be 19 characters long")
endif()
if(NOT QUENBY_FTP_READ_TIMEOUT_MS MATCHES "^[0-9]+$")
    message(FATAL_ERROR "QUENBY_FTP_READ_TIMEOUT_MS must be a whole number of milliseconds")
endif()

# C string literal bodies: backslashes and quotes escaped.
foreach(_name WEB_SERVER_HOST UPDATE_SERVER_HOST FTP_ACCOUNT_NAME CATALOGUE_USER_SCRAMBLED
        CATALOGUE_PASSWORD_SCRAMBLED)
    string(REPLACE "\\" "\\\\" _value "${QUENBY_${_name}}")
    string(REPLACE "\"" "\\\"" _value "${_value}")
    set(QUENBY_${_name}_C "${_value}")
endforeach()

set(_generated ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/InstallationValues.h.in ${_generated}/installation/InstallationValues.h @ONLY)
add_library(quenby_installation INTERFACE)
target_include_directories(quenby_installation INTERFACE ${_generated})
