# The browser build's dependencies. GLFW is Emscripten's own JavaScript emulation
# and GL is WebGL2; GLM's headers and Dear ImGui's sources come from the prefix
# scripts/build-web.sh fills from Debian's packages.
set(TELLUVANE_WEB_PREFIX ${PROJECT_SOURCE_DIR}/build/web/prefix CACHE PATH "GLM headers and Dear ImGui sources for the browser build")
# The folder a static web server serves: the page, the script, the module and the packed files.
set(TELLUVANE_WEB_ROOT ${CMAKE_BINARY_DIR}/telluvane)
set(imgui_source ${TELLUVANE_WEB_PREFIX}/imgui)
if(NOT EXISTS ${TELLUVANE_WEB_PREFIX}/include/glm/glm.hpp OR NOT EXISTS ${imgui_source}/imgui.h)
  message(FATAL_ERROR "No GLM headers or Dear ImGui sources in ${TELLUVANE_WEB_PREFIX}: run scripts/build-web.sh")
endif()

# A caught std::ifstream::failure would otherwise abort: exceptions are off by default.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(glfw INTERFACE)
target_compile_definitions(glfw INTERFACE GLFW_INCLUDE_ES3)
# 3.1.6 needs the GLFW 3 emulation named, or glfwCreateWindow is undefined.
target_link_options(glfw INTERFACE -sUSE_GLFW=3)
target_link_options(gl_api INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${TELLUVANE_WEB_PREFIX}/include)

# Dear ImGui from source, its OpenGL backend speaking OpenGL ES 3 (WebGL2).
include(${CMAKE_CURRENT_LIST_DIR}/ImGuiFromSource.cmake)
telluvane_add_imgui(SOURCE_DIR ${imgui_source} DEFINITIONS IMGUI_IMPL_OPENGL_ES3)
target_link_libraries(imgui PUBLIC glfw gl_api)
add_library(imgui::imgui ALIAS imgui)
