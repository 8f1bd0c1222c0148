# cpack -G DEB: a Debian package of what cmake --install lays out. Both
# take the build as it stands; neither starts a build of its own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "Tarvo-Team")
set(CPACK_PACKAGE_CONTACT "Tarvo-Team <tarvo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "German graphical menu shell for DOS PCs, on a virtual PC of its own")
# One string: several would make a list, whose ";" would show in the
# package's description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tarvo re-creates a menu shell of the DOS era (VGA 640 x 480, mouse, keyboard,\n"
       "NetWare broadcasts, screen savers) on a small virtual PC in an SDL2 window.\n"
       "The outer loop hmenue runs the programs chosen in the menu in the terminal.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tarvo)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dosbox")
# Exact versions from the built binaries where the Debian tool for it is
# there; the libraries by name otherwise.
find_program(TARVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARVO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1, libstdc++6, libsdl2-2.0-0, libx11-6, libxext6, libpng16-16, libvterm0, libmosquitto1")
endif()
include(CPack)
