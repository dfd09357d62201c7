# The Debian package: the program, its administration tool, the desktop entry
# and icon. Everything else (strings, panel layouts, report templates, the
# demo clinic) is built into the executables. `cpack -G DEB` in a build
# folder makes vellumar_<version>_<arch>.deb; dpkg-shlibdeps finds the
# libraries the executables link, and Depends adds what is loaded at run time.
include(GNUInstallDirs)

install(TARGETS vellumar vellumar-admin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/packaging/vellumar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/packaging/vellumar.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellumar)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumar)
set(CPACK_PACKAGE_VENDOR "Vellumar")
set(CPACK_PACKAGE_CONTACT "Vellumar <suporte@vellumar.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Medical exam reports with captured images")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellumar is a workstation for clinics that write exam reports with captured images: pathology and \
cytology labs, endoscopy, imaging and echocardiography practices. Several workstations share one \
database: physicians capture stills, write the report from templates, sign it, print it and \
deliver it by e-mail, web publication, DICOM and to a hospital system.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the database
# drivers, picture formats, fonts of the report templates, the media back end
# and the spelling dictionary.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-image-formats-plugins, qt6-qpa-plugins, fonts-liberation2, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, hunspell-pt-br")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, poppler-utils")
include(CPack)
