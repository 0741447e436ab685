# The Debian package: `./build.sh package` (tools/package.sh) builds what it ships and runs cpack,
# which makes malvorin_<version>_<arch>.deb of everything the build installs (the two programs,
# the desktop entry, the icons, the AppStream entry, the manual pages in English and Portuguese,
# the copyright file and the changelog) under /usr. Its dependencies are worked out from the
# programs by dpkg-shlibdeps (package dpkg-dev), plus the catalogues of Qt's own texts, which the
# program loads at start-up.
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
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://malvorin.example.org)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "One person types a client's details into a form in Portuguese, adds them
to a data file, browses every client of that file in a list, finds one by
typing the start of a name, prints the list, and copies a listed client back
into the form. The data files are byte for byte those of the Windows program
Malvorin replaces. A backup of each data file is made once a day.
.
The companion malvorin-cli makes new data files, takes clients to and from
spreadsheets (CSV and xlsx), writes the list as a PDF file, makes and checks
backups, and checks the details stored in a data file.")

# Debian's files beside every package's: the copyright file, and the changelog gzipped without
# a name or time in it (gzip -n), so two builds give the same bytes.
set(debian_doc ${CMAKE_INSTALL_DATADIR}/doc/malvorin)
add_custom_command(
    OUTPUT changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelog
    COMMAND ${MALVORIN_GZIP} -9 -n -f changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(malvorin_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${debian_doc})
unset(debian_doc)

# The installed programs lose the compiler's ".comment" notes, which nothing reads (cpack's
# strip keeps them).
foreach(program malvorin malvorin-cli)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                  COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

include(CPack)
