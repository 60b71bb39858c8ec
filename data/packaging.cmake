# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder writes
# selvane_<version>_<arch>.deb with everything `cmake --install` puts down,
# installed under /usr.
set(SELVANE_MAINTAINER "Selvane maintainers <maintainers@selvane.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME selvane)
set(CPACK_PACKAGE_VENDOR "Selvane")
set(CPACK_PACKAGE_CONTACT "${SELVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "frequency response analyzer for USB bench instruments")
# Wrapped as a Debian description wants it; CPack keeps the line breaks.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Selvane drives two small USB HID instruments, the Selgen DDS sine"
  "generator and the Selmet logarithmic level meter. It sweeps the generator"
  "from 10 Hz to 15 MHz, reads the meter at every step and draws the"
  "amplitude response of the device under test in dB against log frequency."
  ""
  "Without the instruments it sweeps a simulated resonance. A udev rule lets"
  "the user at the seat open the instruments.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/selvane/selvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the files of the default component: developer tools install under a
# component of their own and stay out of the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SELVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by dpkg-shlibdeps: the graph's label fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
