# Installation (`cmake --install BUILD --prefix P`, `make install`) and the
# Debian package (`make deb`, CPack's DEB generator).
include(GNUInstallDirs)

install(TARGETS vesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/vesk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/copyright
              ${PROJECT_SOURCE_DIR}/docs/changelog
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pictures the README shows, at the relative paths it names.
file(GLOB readme_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${readme_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/sshd_config.d/vesk.conf
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/sshd_config.d)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/nginx/vesk-web.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/nginx)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/systemd/vesk-web.service DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/systemd)

# Debian keeps man pages and changelogs compressed (gzip -9n, so that the
# same input gives the same bytes). CPack's own installation sets
# VESK_DEBIAN_LAYOUT (CPACK_CUSTOM_INSTALL_VARIABLES below); a plain install
# leaves the files as they are.
install(CODE "
  if(VESK_DEBIAN_LAYOUT)
    foreach(file ${CMAKE_INSTALL_MANDIR}/man1/vesk.1 ${CMAKE_INSTALL_DOCDIR}/changelog)
      execute_process(COMMAND gzip -9nf \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"gzip of \${file} failed\")
      endif()
    endforeach()
  endif()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vesk developers <maintainers@vesk.example.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen ANSI-art electronic magazine for the text terminal")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "vesk is one issue of an electronic magazine (emag) for the Linux console\n"
    "or an 80x25 terminal emulator: ANSI-art screens, articles and tutorials in\n"
    "a scrolling text viewer, and tracker music playing in the background.\n"
    "Everything it shows or plays is built into the executable.\n"
    ".\n"
    "It runs for one reader on one terminal. A server offers it to many readers\n"
    "at once by starting it for each connection, for instance through the\n"
    "OpenSSH recipe in /usr/share/doc/vesk/examples, or serves it to browsers\n"
    "itself (vesk --web), with its music.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Sound through PulseAudio or PipeWire on a desktop goes by the ALSA plugins.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libasound2-plugins)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_CUSTOM_INSTALL_VARIABLES VESK_DEBIAN_LAYOUT=ON)
# The executable needs only the C and C++ runtimes; the player it writes out
# and loads at start-up needs libopenmpt and ALSA. Depends is computed at
# packaging time from both files, which only exist once the build is done.
set(VESK_SHLIBDEPS_FILES $<TARGET_FILE:vesk> $<TARGET_FILE:bassmod>)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackVeskProject.cmake
     CONTENT "set(VESK_SHLIBDEPS_FILES \"${VESK_SHLIBDEPS_FILES}\")\ninclude(${PROJECT_SOURCE_DIR}/cmake/DebDepends.cmake)\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackVeskProject.cmake)
include(CPack)
