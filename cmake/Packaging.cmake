# The Debian package: `cpack -G DEB` in a build folder makes malvorin_<version>_<arch>.deb of
# everything the build installs (the two programs, the desktop entry, the icons, the AppStream
# entry and the manual pages) under /usr. Its dependencies are worked out from the programs by
# dpkg-shlibdeps (package dpkg-dev), plus the catalogues of Qt's own texts, which the program
# loads at start-up.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME malvorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Malvorin maintainers <malvorin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client register for a small business")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "One person types a client's details into a form in Portuguese, adds them to a
data file, browses every client of that file in a list, finds one by typing the
start of a name, and copies a listed client back into the form. The data files
are byte for byte those of the Windows program Malvorin replaces.
.
The companion malvorin-cli makes new data files, takes clients to and from
spreadsheets (CSV and xlsx) and checks the details stored in a data file.")

include(CPack)
