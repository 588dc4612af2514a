# The Debian package of the release build: `cpack -G DEB` in the build folder makes
# veltora_<version>_<arch>.deb from the install rules, under /usr. Its run dependencies come from
# the libraries the program links (dpkg-shlibdeps); what it opens at run time without linking it
# (EGL and Mesa's drivers, through libepoxy) is named beside them.
# What only a Debian package carries (its copyright file and changelog, where Debian's tools look
# for them) is the install component "debian", which a plain `cmake --install` leaves out.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELTORA_APPLICATION_ID})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated night city as the desktop's wallpaper")
set(CPACK_PACKAGE_DESCRIPTION
    "A live desktop wallpaper: an animated real-time 3D night city (lit buildings,\n"
    "neon signs, red lamps, islands in water, plane lights under a starry sky) drawn\n"
    "at the desktop level, with a status item and menu, settings, and a clock.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Veltora authors <authors@veltora.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# Every component, the Debian-only one included.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/" "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")

set(doc share/doc/${VELTORA_APPLICATION_ID})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${doc} RENAME copyright COMPONENT debian EXCLUDE_FROM_ALL)
# Debian's changelog, compressed as its policy asks (gzip -9, no name or time in the header).
string(TIMESTAMP VELTORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
find_program(VELTORA_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND ${VELTORA_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION ${doc} COMPONENT debian EXCLUDE_FROM_ALL)
include(CPack)
