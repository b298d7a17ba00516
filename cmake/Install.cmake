# What `cmake --install` puts in a prefix, and the package CPack makes of exactly
# that: the Debian package on Linux (scripts/package-deb.sh), the zip on Windows
# (scripts/build-windows.sh).
include(GNUInstallDirs)

# Directories 0755 whatever the umask of whoever installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME telluvane)
set(CPACK_PACKAGE_VENDOR "The Telluvane developers")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # One folder to unpack anywhere: the viewer finds its shader files beside itself.
  install(TARGETS telluvane RUNTIME DESTINATION .)
  install(FILES ${TELLUVANE_SHADER_SOURCES} DESTINATION .)
  # Notepad wants CR LF line ends; configure_file gives them to the template's lines
  # only, not to those a value brings in.
  list(JOIN TELLUVANE_BUILT_FROM "\r\n" BUILT_FROM)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME telluvane-windows-x86_64)
  # The zip holds the folder telluvane/ rather than one named after the file.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /telluvane)
else()
  set(TELLUVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/telluvane)
  install(TARGETS telluvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${TELLUVANE_SHADER_SOURCES} DESTINATION ${CMAKE_INSTALL_DATADIR}/telluvane/shaders)
  install(FILES ${PROJECT_SOURCE_DIR}/data/telluvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/telluvane.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/data/org.telluvane.telluvane.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Debian wants the change log and the manual page compressed, without a time stamp.
  configure_file(${PROJECT_SOURCE_DIR}/data/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
  foreach(file IN ITEMS changelog telluvane.1)
    set(source ${PROJECT_SOURCE_DIR}/data/${file})
    if(file STREQUAL "changelog")
      set(source ${CMAKE_CURRENT_BINARY_DIR}/changelog)
    endif()
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz
      COMMAND gzip -9nc ${source} > ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz
      DEPENDS ${source})
  endforeach()
  add_custom_target(compressed_docs ALL
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_BINARY_DIR}/telluvane.1.gz)
  add_dependencies(telluvane compressed_docs)

  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
                ${PROJECT_SOURCE_DIR}/data/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${TELLUVANE_DOC_DIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/telluvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D viewer of a glowing sun and its planet")
  set(CPACK_PACKAGE_DESCRIPTION
      "Telluvane renders a slowly spinning sun covered in procedural noise and a small\n"
      "planet that orbits it, lit by it, with a glow around the bright parts. You fly\n"
      "through the scene with a first-person camera; one slider changes the planet's\n"
      "surface pattern while it runs. It needs an OpenGL 4.6 core profile.")
  string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
  set(CPACK_PACKAGE_CONTACT ${TELLUVANE_PACKAGE_CONTACT})
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # GLFW 3.4 (Debian 13) also runs on Wayland, where a compositor that leaves the title
  # bar to the window (GNOME's) gets one only from a libdecor plugin. No library links
  # to a plugin, so dpkg-shlibdeps cannot find it: named here, the lightest first, any
  # other plugin (GNOME's desktop may have the GTK one) doing as well.
  if(glfw3_VERSION VERSION_GREATER_EQUAL 3.4)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
  endif()
endif()
include(CPack)
