# Installing the game under any prefix (`cmake --install`), and the Debian package CPack makes of the same
# install (tools/package.sh): the program, its content, the menu entry, the icons, the manual page, and for
# the package the changelog and lintian notes a Debian package carries. docs/install.md.
option(RULO_DEBIAN_PACKAGE "Lay the install out as the Debian package does: the program in /usr/games" OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(RULO_DEBIAN_PACKAGE)
  set(CMAKE_INSTALL_BINDIR games)
  # Not every desktop session has /usr/games on its PATH.
  set(RULO_DESKTOP_EXEC ${CPACK_PACKAGING_INSTALL_PREFIX}/games/rulo)
else()
  set(RULO_DESKTOP_EXEC rulo)
endif()
include(GNUInstallDirs)

set(rulo_content_destination ${CMAKE_INSTALL_DATADIR}/rulo/content)
set(rulo_doc_destination ${CMAKE_INSTALL_DATADIR}/doc/rulo)

# The program finds its content relative to its own folder, so an installed prefix can move.
file(RELATIVE_PATH rulo_content_from_program ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${rulo_content_destination})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/shared/content_dir.cpp TARGET_DIRECTORY rulo_app_shared APPEND PROPERTY
  COMPILE_DEFINITIONS "RULO_INSTALLED_CONTENT_DIR=\"${rulo_content_from_program}\"")

# The version players see in the game is the package's.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/ui/ui_manager.h rulo_version_line REGEX "Version = \"[0-9.]+\"")
if(NOT rulo_version_line MATCHES "\"([0-9.]+)\"")
  message(FATAL_ERROR "src/ui/ui_manager.h: expected the game's Version = \"N.N.N\", found none")
endif()
set(RULO_VERSION ${CMAKE_MATCH_1})
set(RULO_PACKAGE_VERSION ${RULO_VERSION}-1)
set(CPACK_PACKAGE_CONTACT "rulo maintainers <maintainers@rulo.invalid>" CACHE STRING
  "Maintainer of the Debian package: name <address>")

install(TARGETS rulo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A build of shared libraries (the test build) installs them in a folder of the game's own.
if(RULO_SHARED_LIBS)
  set(rulo_module_targets)
  foreach(module ${RULO_MODULES})
    string(REPLACE "/" "_" module_target "rulo_${module}")
    # Not every frontend is in every build.
    if(TARGET ${module_target})
      list(APPEND rulo_module_targets ${module_target})
    endif()
  endforeach()
  install(TARGETS ${rulo_module_targets} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/rulo)
  file(RELATIVE_PATH rulo_libs_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/rulo)
  set_target_properties(rulo PROPERTIES INSTALL_RPATH "$ORIGIN/${rulo_libs_from_program}")
endif()

# The content with its fonts' licences beside them; the icon theme's sizes; the copyright of it all.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${rulo_content_destination})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${rulo_doc_destination})

set(rulo_packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/rulo.desktop ${rulo_packaging_out}/rulo.desktop @ONLY)
install(FILES ${rulo_packaging_out}/rulo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The manual page and the changelog, compressed as Debian wants them: best compression, no timestamp.
configure_file(${CMAKE_SOURCE_DIR}/packaging/rulo.6 ${rulo_packaging_out}/rulo.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${rulo_packaging_out}/changelog.Debian @ONLY)
foreach(file rulo.6 changelog.Debian)
  add_custom_command(OUTPUT ${rulo_packaging_out}/${file}.gz
    COMMAND gzip -9n --force --keep ${rulo_packaging_out}/${file}
    DEPENDS ${rulo_packaging_out}/${file} VERBATIM)
endforeach()
add_custom_target(rulo_packaging_docs ALL DEPENDS ${rulo_packaging_out}/rulo.6.gz
  ${rulo_packaging_out}/changelog.Debian.gz)
install(FILES ${rulo_packaging_out}/rulo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(RULO_DEBIAN_PACKAGE)
  install(FILES ${rulo_packaging_out}/changelog.Debian.gz DESTINATION ${rulo_doc_destination})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME rulo)
endif()

# The Debian package: dpkg-shlibdeps computes its library dependencies from the program.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rulo)
set(CPACK_PACKAGE_VERSION ${RULO_VERSION})
set(CPACK_PACKAGE_VENDOR "the rulo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture puzzle of rolls to unroll in the right order")
# CPack puts the summary first: this is the long description alone, lines under 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Each level shows a picture cut into strips; every strip is a roll
lying on a board. Tap or drag a roll to unroll it across the board, draped
over what already lies there; open the rolls in the right order to reveal
the picture. A portrait window made for touch screens, played with a mouse
as well.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The one library the program does not link: libepoxy opens libGL.so.1 when the window makes its context.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
