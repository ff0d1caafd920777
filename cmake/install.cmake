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
# A build-time run is not a test: a sanitizer build must not fail it over leaks.
set(INKGUARD_RUN_AT_BUILD ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
    $<TARGET_FILE:inkguard> --resources ${CMAKE_SOURCE_DIR}/resources)
add_custom_command(OUTPUT ${INKGUARD_ICONS}
  COMMAND ${INKGUARD_RUN_AT_BUILD} render-icon --out ${INKGUARD_DIST_DIR}/icons
  DEPENDS inkguard ${CMAKE_SOURCE_DIR}/resources/Art/AppIcon.json
  COMMENT "Drawing the desktop icons")
# The metainfo's screenshot, for the home page to publish: level 1 won by its solution.
set(INKGUARD_SCREENSHOT ${INKGUARD_DIST_DIR}/screenshots/level1.png)
add_custom_command(OUTPUT ${INKGUARD_SCREENSHOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${INKGUARD_DIST_DIR}/screenshots
  COMMAND ${INKGUARD_RUN_AT_BUILD} play --level 1 --stroke ${CMAKE_SOURCE_DIR}/resources/solutions/Level1.json
          --screenshot ${INKGUARD_SCREENSHOT} > ${INKGUARD_DIST_DIR}/screenshots/level1.json
          2> ${INKGUARD_DIST_DIR}/screenshots/level1.log
  DEPENDS inkguard ${CMAKE_SOURCE_DIR}/resources/Level/Level1.json ${CMAKE_SOURCE_DIR}/resources/solutions/Level1.json
  COMMENT "Taking the metainfo screenshot")
add_custom_target(inkguard_desktop_files ALL DEPENDS ${INKGUARD_ICONS} ${INKGUARD_SCREENSHOT})

install(FILES ${INKGUARD_DIST_DIR}/${INKGUARD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${INKGUARD_DIST_DIR}/${INKGUARD_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${INKGUARD_DIST_DIR}/inkguard.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size ${INKGUARD_ICON_SIZES})
  install(FILES ${INKGUARD_DIST_DIR}/icons/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${INKGUARD_APP_ID}.png)
endforeach()
install(FILES ${INKGUARD_DIST_DIR}/icons/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${INKGUARD_APP_ID}.svg)
