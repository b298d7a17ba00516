# Dear ImGui as the imported target imgui::imgui: through pkg-config where it has
# the module (Debian's libimgui-dev), else from the headers and the static library
# on the search path (a cross build's dependency prefix has no pkg-config).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(IMGUI QUIET IMPORTED_TARGET imgui)
endif()

add_library(imgui::imgui INTERFACE IMPORTED)
if(TARGET PkgConfig::IMGUI)
  target_link_libraries(imgui::imgui INTERFACE PkgConfig::IMGUI)
  message(STATUS "Dear ImGui ${IMGUI_VERSION} (pkg-config)")
else()
  find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui)
  find_library(IMGUI_LIBRARY imgui)
  if(NOT IMGUI_INCLUDE_DIR OR NOT IMGUI_LIBRARY)
    message(FATAL_ERROR "Dear ImGui not found: no pkg-config module imgui, and imgui.h "
                        "(${IMGUI_INCLUDE_DIR}) or the imgui library (${IMGUI_LIBRARY}) is missing")
  endif()
  # The backends are in the same library and call into GLFW. Debian's build takes
  # the font rasteriser from libstb rather than its own copy.
  find_library(IMGUI_STB_LIBRARY stb)
  target_include_directories(imgui::imgui INTERFACE ${IMGUI_INCLUDE_DIR})
  target_link_libraries(imgui::imgui INTERFACE ${IMGUI_LIBRARY} glfw)
  if(IMGUI_STB_LIBRARY)
    target_link_libraries(imgui::imgui INTERFACE ${IMGUI_STB_LIBRARY})
  endif()
  message(STATUS "Dear ImGui: ${IMGUI_LIBRARY}")
endif()
