# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the package takes the name,
# version, maintainer, summary, description and home page of the issue
# built into the program, as the build wrote them from its manifest.
if(NOT EXISTS "${VESK_PACKAGE_DIR}/package.cmake")
  message(FATAL_ERROR "${VESK_PACKAGE_DIR}/package.cmake is missing: build the program before packaging it")
endif()
include("${VESK_PACKAGE_DIR}/package.cmake")
set(CPACK_PACKAGE_NAME "${VESK_PACKAGE_NAME}")
set(CPACK_DEBIAN_PACKAGE_NAME "${VESK_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${VESK_PACKAGE_VERSION}")
set(CPACK_DEBIAN_PACKAGE_VERSION "${VESK_PACKAGE_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VESK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VESK_PACKAGE_SUMMARY}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${VESK_PACKAGE_DESCRIPTION}")
if(VESK_PACKAGE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VESK_PACKAGE_HOMEPAGE}")
endif()
