# The browser build's dependencies. GLFW is Emscripten's own JavaScript emulation
# and GL is WebGL2; GLM's headers and Dear ImGui's sources (cmake/ImGui.cmake builds
# them) come from the prefix scripts/build-web.sh fills from Debian's packages.
# The folder a static web server serves: the page, the script, the module and the packed files.
set(TELLUVANE_WEB_ROOT ${CMAKE_BINARY_DIR}/telluvane)
if(NOT EXISTS ${TELLUVANE_WEB_PREFIX}/include/glm/glm.hpp)
  message(FATAL_ERROR "No GLM headers in ${TELLUVANE_WEB_PREFIX}: run scripts/build-web.sh")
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
