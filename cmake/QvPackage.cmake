# CPack: the installed folder as a .tar.gz (the relocatable form that the updater replaces) and as a Debian
# package under /usr (which the package manager owns and the updater never touches). scripts/package makes
# both from a release build.
set(CPACK_GENERATOR "TGZ;DEB")
set(CPACK_PACKAGE_NAME "quorvel")
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "record, edit and play back mouse and keyboard macros")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quorvel.app/")
set(CPACK_PACKAGE_CONTACT "The Quorvel developers <maintainers@quorvel.app>")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The bundle: one folder "Quorvel" with bin/Quorvel in it (CPack names the file after it too; scripts/package
# adds the version and the machine to the file's name).
set(CPACK_PACKAGE_FILE_NAME "Quorvel")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# The Debian package. Libraries the program links are found by dpkg-shlibdeps; what it loads at run time is
# named here: Qt's X11 platform plugin (the program shows nothing without it), and, recommended, Tesseract with
# its English data (OCR) and libsecret (passwords in the desktop's keyring).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libtesseract5, tesseract-ocr-eng, libsecret-1-0")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quorvel records mouse and keyboard input into a macro, shows it as a list of
actions to edit and plays it back: once, repeated, at a chosen speed, from
the command line or on a schedule. Macros can wait for screen content, read
text by OCR and bar or QR codes from the screen, keep variables, run
programs, fetch values from web pages and call AI services.

Quorvel runs in X11 sessions.")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/QvPackageGenerators.cmake")
include(CPack)
