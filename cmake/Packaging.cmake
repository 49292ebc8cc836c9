# What `make install` puts in place and what the Debian package holds: the
# program, its manual page, its bash completion, its menu entry and icon, and
# in doc/tamberlyx the copyright, the changelog and the README, compressed as
# Debian expects.
include(GNUInstallDirs)

set(TAMBERLYX_RELEASE_DATE "2026-12-22")
set(CPACK_PACKAGE_CONTACT "Tamberlyx developers <tamberlyx@example.invalid>")
set(TAMBERLYX_DOC_BUILD ${PROJECT_BINARY_DIR}/doc)

# The licence's terms, as the copyright file's indented License paragraph.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" terms_start)
string(SUBSTRING "${licence}" ${terms_start} -1 terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " TAMBERLYX_LICENCE_TERMS " ${terms}")
configure_file(packaging/copyright.in ${TAMBERLYX_DOC_BUILD}/copyright @ONLY)
configure_file(docs/tamberlyx.6.in ${TAMBERLYX_DOC_BUILD}/tamberlyx.6 @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)

# gzip -n leaves out the name and time, so the package is the same each build.
set(compressed)
foreach(source ${TAMBERLYX_DOC_BUILD}/tamberlyx.6 ${PROJECT_SOURCE_DIR}/packaging/changelog
               ${PROJECT_SOURCE_DIR}/README.md)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${TAMBERLYX_DOC_BUILD}/${name}.gz
    COMMAND gzip -9nc ${source} > ${TAMBERLYX_DOC_BUILD}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${TAMBERLYX_DOC_BUILD}/${name}.gz)
endforeach()
add_custom_target(tamberlyx_docs ALL DEPENDS ${compressed})

# Debian keeps the programs of its games section in /usr/games.
set(TAMBERLYX_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Folder for the program under the prefix (games in the Debian package)")
install(TARGETS tamberlyx RUNTIME DESTINATION ${TAMBERLYX_INSTALL_BINDIR})
# A stripped install (as cpack makes) also drops the compiler's notes, as dh_strip does.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TAMBERLYX_INSTALL_BINDIR}/tamberlyx\")
endif()")
install(FILES ${TAMBERLYX_DOC_BUILD}/tamberlyx.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# Where bash-completion looks for a command's completion, named after the command.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tamberlyx.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tamberlyx)
# The menu entry (the desktop's menu, under Games and Utilities) starts the
# program in a terminal; its icon goes where every desktop looks for one.
set(TAMBERLYX_DESKTOP_EXEC "" CACHE STRING
    "The menu entry's Exec line; empty: the installed program's full path")
install(CODE "set(TAMBERLYX_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/tamberlyx.desktop.in\")
  set(TAMBERLYX_PROGRAM_DIR \"${TAMBERLYX_INSTALL_BINDIR}\")
  set(TAMBERLYX_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
  set(TAMBERLYX_DESKTOP_EXEC \"${TAMBERLYX_DESKTOP_EXEC}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tamberlyx.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TAMBERLYX_DOC_BUILD}/copyright ${TAMBERLYX_DOC_BUILD}/changelog.gz
              ${TAMBERLYX_DOC_BUILD}/README.md.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamberlyx)
set(CPACK_PACKAGE_VENDOR "the Tamberlyx developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the character of an UnderWorld saved game")
set(CPACK_PACKAGE_DESCRIPTION "\
Tamberlyx edits the character in a saved game of the DOS role-playing game
UnderWorld (game version F1.50S) from a terminal. Run in the game's folder,
it lists the four save positions with their descriptions, decodes the 23
attributes and skills of the chosen character (Strength to Swimming), lets
the user correct the decoding from one known value, change values from 0 to
255 and save.
.
A save changes only the attribute bytes and replaces player.dat in one step,
so that it always holds a whole character; the file before the latest save
is kept as player.old. Saves copied from DOS, in upper-case names, work as
they are, on ext4, FAT, exFAT and NTFS disks. The screens and keys are those
of the DOS original, on a terminal of 80x24 or larger.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Refuses to package when the Depends cannot be computed from the binary.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingChecks.cmake)
include(CPack)
