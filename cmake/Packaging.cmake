# Installation (`cmake --install BUILD --prefix P`, `make install`) and the
# Debian package (`make deb`, CPack's DEB generator).
include(GNUInstallDirs)

# The package is the issue's: its name (the program's, the man page's and
# the doc folder's), version, description, man page and changelog come from
# the manifest, in files the build writes into issue-package/.
set(VESK_PACKAGE_DIR ${CMAKE_BINARY_DIR}/issue-package)
set(VESK_PACKAGE_FILES ${VESK_PACKAGE_DIR}/package.cmake ${VESK_PACKAGE_DIR}/changelog ${VESK_PACKAGE_DIR}/man.1)
add_custom_command(
  OUTPUT ${VESK_PACKAGE_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VESK_PACKAGE_DIR}
  COMMAND vesk_issue_check --package ${VESK_ISSUE_DIR} ${PROJECT_SOURCE_DIR}/docs/vesk.1 ${VESK_PACKAGE_DIR}
  DEPENDS ${VESK_ISSUE_DIR}/issue.toml ${PROJECT_SOURCE_DIR}/docs/vesk.1 vesk_issue_check vesk_resources_checked
  COMMENT "Writing the package files of ${VESK_ISSUE_DIR}"
  VERBATIM)
add_custom_target(vesk_package_files ALL DEPENDS ${VESK_PACKAGE_FILES})

# The README's pictures are issue 01's screens: another issue's package has
# none of them.
set(install_pictures "")
if(VESK_ISSUE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/issues/01")
  file(GLOB readme_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.png)
  list(JOIN readme_pictures "\" \"" readme_pictures)
  set(install_pictures "file(INSTALL DESTINATION \"\${doc}/docs\" TYPE FILE FILES \"${readme_pictures}\")")
endif()
# Debian keeps man pages and changelogs compressed (gzip -9n, so that the
# same input gives the same bytes), and the program stripped. CPack's own
# installation sets VESK_DEBIAN_LAYOUT (CPACK_CUSTOM_INSTALL_VARIABLES
# below); a plain install leaves the files as they are.
install(CODE "
  include(\"${VESK_PACKAGE_DIR}/package.cmake\")
  set(root \"\${CMAKE_INSTALL_PREFIX}\")
  set(doc \"\${root}/${CMAKE_INSTALL_DATAROOTDIR}/doc/\${VESK_PACKAGE_NAME}\")
  set(man \"\${root}/${CMAKE_INSTALL_MANDIR}/man1\")
  file(INSTALL DESTINATION \"\${root}/${CMAKE_INSTALL_BINDIR}\" TYPE PROGRAM
       FILES \"$<TARGET_FILE:vesk>\" RENAME \"\${VESK_PACKAGE_NAME}\")
  file(INSTALL DESTINATION \"\${man}\" TYPE FILE FILES \"${VESK_PACKAGE_DIR}/man.1\"
       RENAME \"\${VESK_PACKAGE_NAME}.1\")
  file(INSTALL DESTINATION \"\${doc}\" TYPE FILE
       FILES \"${PROJECT_SOURCE_DIR}/README.md\" \"${PROJECT_SOURCE_DIR}/docs/copyright\"
             \"${VESK_PACKAGE_DIR}/changelog\")
  ${install_pictures}
  # The recipe forces the issue's own program.
  file(READ \"${PROJECT_SOURCE_DIR}/contrib/sshd_config.d/vesk.conf\" recipe)
  string(REPLACE \" vesk --silent\" \" \${VESK_PACKAGE_NAME} --silent\" recipe \"\${recipe}\")
  file(WRITE \"\$ENV{DESTDIR}\${doc}/examples/sshd_config.d/vesk.conf\" \"\${recipe}\")
  file(INSTALL DESTINATION \"\${doc}/examples/nginx\" TYPE FILE
       FILES \"${PROJECT_SOURCE_DIR}/contrib/nginx/vesk-web.conf\")
  # The unit starts the program where this installation puts it.
  file(READ \"${PROJECT_SOURCE_DIR}/contrib/systemd/vesk-web.service\" unit)
  string(REPLACE \"=/usr/bin/vesk \" \"=\${root}/${CMAKE_INSTALL_BINDIR}/\${VESK_PACKAGE_NAME} \" unit \"\${unit}\")
  file(WRITE \"\$ENV{DESTDIR}\${doc}/examples/systemd/vesk-web.service\" \"\${unit}\")
  if(VESK_DEBIAN_LAYOUT)
    set(program \"\$ENV{DESTDIR}\${root}/${CMAKE_INSTALL_BINDIR}/\${VESK_PACKAGE_NAME}\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                            \"\${program}\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"strip of \${program} failed\")
    endif()
    foreach(file \"\${man}/\${VESK_PACKAGE_NAME}.1\" \"\${doc}/changelog\")
      execute_process(COMMAND gzip -9nf \"\$ENV{DESTDIR}\${file}\" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"gzip of \${file} failed\")
      endif()
    endforeach()
  endif()
")

set(CPACK_GENERATOR DEB)
# The name, contact, summary and description are the issue's, set at
# packaging time from issue-package/package.cmake (cmake/IssuePackage.cmake).
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
     CONTENT "set(VESK_SHLIBDEPS_FILES \"${VESK_SHLIBDEPS_FILES}\")\nset(VESK_PACKAGE_DIR \"${VESK_PACKAGE_DIR}\")\ninclude(${PROJECT_SOURCE_DIR}/cmake/IssuePackage.cmake)\ninclude(${PROJECT_SOURCE_DIR}/cmake/DebDepends.cmake)\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackVeskProject.cmake)
include(CPack)
