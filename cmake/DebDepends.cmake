# Read by cpack (CPACK_PROJECT_CONFIG_FILE): sets the package's Depends from
# the shared libraries of VESK_SHLIBDEPS_FILES, the executable and the player
# library it embeds. CPack's own shlibdeps would see the executable only, as
# the player is no file of the package.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to compute the Depends of the package")
endif()

# dpkg-shlibdeps wants to run in a source tree: an empty debian/control does.
set(work "${CPACK_PACKAGE_DIRECTORY}/_shlibdeps")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian")
file(TOUCH "${work}/debian/control")
execute_process(COMMAND ${DPKG_SHLIBDEPS} -O ${VESK_SHLIBDEPS_FILES}
                WORKING_DIRECTORY "${work}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT out MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps failed on ${VESK_SHLIBDEPS_FILES}: ${err}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
