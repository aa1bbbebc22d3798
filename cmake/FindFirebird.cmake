# Finds the Firebird client headers (ibase.h). The client library itself is loaded at run time
# with dlopen, so only the headers are needed to build.
#
# Defines Firebird_FOUND, Firebird_INCLUDE_DIR and the imported target Firebird::Headers.
find_path(Firebird_INCLUDE_DIR NAMES ibase.h
    HINTS ENV FIREBIRD
    PATH_SUFFIXES firebird include)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Firebird REQUIRED_VARS Firebird_INCLUDE_DIR)
if(Firebird_FOUND AND NOT TARGET Firebird::Headers)
    add_library(Firebird::Headers INTERFACE IMPORTED)
    set_target_properties(Firebird::Headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${Firebird_INCLUDE_DIR}")
endif()
mark_as_advanced(Firebird_INCLUDE_DIR)
