# Dear ImGui as the target imgui::imgui. On Linux it is Debian's libimgui-dev,
# through pkg-config. The Windows and the browser builds have no such package to
# link: both build it here from Debian's source package, which build-windows.sh and
# build-web.sh unpack into their prefixes, as Debian's library holds it: the core
# and the GLFW and OpenGL 3 backends in one static library. The demo window is left
# out: nothing calls it, and a static library only links what is called.
if(WIN32 OR EMSCRIPTEN)
  if(EMSCRIPTEN)
    set(imgui_source ${TELLUVANE_WEB_PREFIX}/imgui)
  else()
    set(imgui_source ${TELLUVANE_WINDOWS_PREFIX}/imgui)
  endif()
  if(NOT EXISTS ${imgui_source}/imgui.h)
    message(FATAL_ERROR "No Dear ImGui sources in ${imgui_source}: run the build script of this platform "
                        "(scripts/build-windows.sh or scripts/build-web.sh)")
  endif()
  add_library(imgui STATIC
              ${imgui_source}/imgui.cpp ${imgui_source}/imgui_draw.cpp ${imgui_source}/imgui_tables.cpp
              ${imgui_source}/imgui_widgets.cpp ${imgui_source}/backends/imgui_impl_glfw.cpp
              ${imgui_source}/backends/imgui_impl_opengl3.cpp)
  target_include_directories(imgui SYSTEM PUBLIC ${imgui_source})
  target_link_libraries(imgui PUBLIC glfw)
  if(EMSCRIPTEN)
    # The OpenGL backend speaks OpenGL ES 3, WebGL2's dialect.
    target_compile_definitions(imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
    target_link_libraries(imgui PUBLIC gl_api)
  endif()
  file(STRINGS ${imgui_source}/imgui.h imgui_version REGEX "^#define IMGUI_VERSION ")
  message(STATUS "Dear ImGui from ${imgui_source}: ${imgui_version}")
  add_library(imgui::imgui ALIAS imgui)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  add_library(imgui::imgui INTERFACE IMPORTED)
  target_link_libraries(imgui::imgui INTERFACE PkgConfig::IMGUI)
  message(STATUS "Dear ImGui ${IMGUI_VERSION} (pkg-config)")
endif()
