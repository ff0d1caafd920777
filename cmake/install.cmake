# What `cmake --install` puts where: the program in bin, the resources in
# share/inkguard (found there at run time), and the desktop entry, icons, metainfo
# and man page a desktop and a packager expect.
include(GNUInstallDirs)

install(TARGETS inkguard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/inkguard)

set(INKGUARD_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
# Bumped with the version in the project() line.
set(INKGUARD_RELEASE_DATE "2026-12-25")
foreach(file desktop metainfo.xml)
  configure_file(dist/inkguard.${file}.in ${INKGUARD_DIST_DIR}/${INKGUARD_APP_ID}.${file} @ONLY)
endforeach()
configure_file(dist/inkguard.6.in ${INKGUARD_DIST_DIR}/inkguard.6 @ONLY)

# The icons are drawn from the game's own art by the freshly built program.
set(INKGUARD_ICON_SIZES 64 128 256)
set(INKGUARD_ICONS ${INKGUARD_DIST_DIR}/icons/icon.svg)
foreach(size ${INKGUARD_ICON_SIZES})
  list(APPEND INKGUARD_ICONS ${INKGUARD_DIST_DIR}/icons/icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${INKGUARD_ICONS}
  COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
          $<TARGET_FILE:inkguard> --resources ${CMAKE_SOURCE_DIR}/resources render-icon --out ${INKGUARD_DIST_DIR}/icons
  DEPENDS inkguard ${CMAKE_SOURCE_DIR}/resources/Art/AppIcon.json
  COMMENT "Drawing the desktop icons")
add_custom_target(inkguard_icons ALL DEPENDS ${INKGUARD_ICONS})

install(FILES ${INKGUARD_DIST_DIR}/${INKGUARD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${INKGUARD_DIST_DIR}/${INKGUARD_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${INKGUARD_DIST_DIR}/inkguard.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size ${INKGUARD_ICON_SIZES})
  install(FILES ${INKGUARD_DIST_DIR}/icons/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${INKGUARD_APP_ID}.png)
endforeach()
install(FILES ${INKGUARD_DIST_DIR}/icons/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${INKGUARD_APP_ID}.svg)
