# The Debian package (cpack -G DEB): the program and the extractor in /usr/bin, the menu entry
# and icon, man pages, and the alias-file example with the copyright and changelog that
# Debian's policy asks for under /usr/share/doc/quenbyupdate.
include(GNUInstallDirs)

set(_pkg quenbyupdate)
set(_pkgdir ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(_gzdir ${CMAKE_CURRENT_BINARY_DIR}/packaging)

install(TARGETS quenbyupdate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(_manpages quenbyupdate.1)
if(TARGET quenby_extract)
    install(TARGETS quenby_extract RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND _manpages quenby_extract.1)
endif()

# Debian wants man pages and the changelog compressed, reproducibly (no name or time stamp).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(_gzipped)
foreach(_src IN LISTS _manpages ITEMS changelog)
    add_custom_command(OUTPUT ${_gzdir}/${_src}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_gzdir}
        COMMAND ${GZIP_EXECUTABLE} -9nc ${_pkgdir}/${_src} > ${_gzdir}/${_src}.gz
        DEPENDS ${_pkgdir}/${_src} VERBATIM)
    list(APPEND _gzipped ${_gzdir}/${_src}.gz)
endforeach()
add_custom_target(quenby_package_files ALL DEPENDS ${_gzipped})

foreach(_man IN LISTS _manpages)
    install(FILES ${_gzdir}/${_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${_pkgdir}/quenbyupdate.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${_pkgdir}/quenbyupdate.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${_pkgdir}/aliases.conf.example ${_pkgdir}/copyright ${_gzdir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_pkg})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${_pkg})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}.0)
set(CPACK_PACKAGE_VENDOR "Darvell Sistemas")
set(CPACK_PACKAGE_CONTACT "QuenbyUpdate maintainers <quenbyupdate@darvell.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "updater for the Lanovira textile ERP")
set(CPACK_PACKAGE_DESCRIPTION
    "QuenbyUpdate brings the installed programs of the Lanovira textile ERP up to\n\
the versions published on the maker's FTP server and applies the released\n\
schema scripts to every ERP database (Firebird). It includes quenby_extract,\n\
which unpacks the RAR archives in WinRAR's place.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Firebird client library is loaded at run time, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
