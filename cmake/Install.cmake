# What `cmake --install` puts beside the executable and the shaders (app/), and the
# Debian package CPack makes of it (scripts/package-deb.sh).
include(GNUInstallDirs)
set(TELLUVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/telluvane)

# Directories 0755 whatever the umask of whoever installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(FILES ${PROJECT_SOURCE_DIR}/data/telluvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/telluvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.telluvane.telluvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${TELLUVANE_DOC_DIR})

set(CPACK_PACKAGE_NAME telluvane)
set(CPACK_PACKAGE_VENDOR "The Telluvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D viewer of a glowing sun and its planet")
set(CPACK_PACKAGE_DESCRIPTION
    "Telluvane renders a slowly spinning sun covered in procedural noise and a small\n"
    "planet that orbits it, lit by it, with a glow around the bright parts. You fly\n"
    "through the scene with a first-person camera; one slider changes the planet's\n"
    "surface pattern while it runs. It needs an OpenGL 4.6 core profile.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "The Telluvane developers")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
