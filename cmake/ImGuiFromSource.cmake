# Dear ImGui built from its source tree (Debian's source package), for the builds
# that have no libimgui-dev to link: the core and the GLFW and OpenGL 3 backends in
# one static library `imgui`, as Debian's library holds them. The demo window is
# left out: nothing calls it, and a static library only links what is called.
#   telluvane_add_imgui(SOURCE_DIR dir [DEFINITIONS define...])
# DEFINITIONS are the backends' build switches (IMGUI_IMPL_OPENGL_ES3 for WebGL2),
# passed on to whatever includes the headers. The caller links `imgui` to its GLFW.
function(telluvane_add_imgui)
  cmake_parse_arguments(ARG "" "SOURCE_DIR" "DEFINITIONS" ${ARGN})
  if(NOT EXISTS ${ARG_SOURCE_DIR}/imgui.h)
    message(FATAL_ERROR "No Dear ImGui sources in '${ARG_SOURCE_DIR}'")
  endif()
  set(src ${ARG_SOURCE_DIR})
  add_library(imgui STATIC
              ${src}/imgui.cpp ${src}/imgui_draw.cpp ${src}/imgui_tables.cpp ${src}/imgui_widgets.cpp
              ${src}/backends/imgui_impl_glfw.cpp ${src}/backends/imgui_impl_opengl3.cpp)
  target_include_directories(imgui SYSTEM PUBLIC $<BUILD_INTERFACE:${src}>)
  target_compile_definitions(imgui PUBLIC ${ARG_DEFINITIONS})
  file(STRINGS ${src}/imgui.h version REGEX "^#define IMGUI_VERSION ")
  message(STATUS "Dear ImGui from ${src}: ${version}")
endfunction()
