# Every setting a build of Telluvane takes, with its default: set one with
# -D<NAME>=<value> or in a preset (CMakePresets.json). The web tests, a project of
# their own, read this file too.

# Warnings become errors. CI says so in its environment, which then decides for every
# build directory it configures, whatever an earlier configure cached.
option(TELLUVANE_WERROR "Treat warnings as errors" OFF)
if(DEFINED ENV{TELLUVANE_WERROR})
  set(TELLUVANE_WERROR "$ENV{TELLUVANE_WERROR}" CACHE BOOL "Treat warnings as errors" FORCE)
endif()

option(TELLUVANE_TESTS "Build the tests" ON)
option(TELLUVANE_BENCH "Build the benchmarks" ON)
option(TELLUVANE_VALGRIND "Also run the mesh and camera tests under valgrind memcheck" ON)
set(TELLUVANE_FUZZ_SECONDS 60 CACHE STRING "How long the fuzz test runs")

# The Debian package's maintainer, and the Windows zip's README lines naming the
# source packages its dependencies were built from (scripts/build-windows.sh).
set(TELLUVANE_PACKAGE_CONTACT "The Telluvane developers <telluvane@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(TELLUVANE_BUILT_FROM "" CACHE STRING
    "The README's lines naming the source packages the dependencies were built from")

# Where the cross builds find what scripts/build-windows.sh and scripts/build-web.sh
# fill (the Windows toolchain file reads its prefix before this file can).
get_filename_component(telluvane_build_root ${CMAKE_CURRENT_LIST_DIR}/../build ABSOLUTE)
set(TELLUVANE_WINDOWS_PREFIX ${telluvane_build_root}/windows/prefix CACHE PATH
    "GLFW, GoogleTest, GLM and Dear ImGui's sources for the Windows build")
set(TELLUVANE_WEB_PREFIX ${telluvane_build_root}/web/prefix CACHE PATH
    "GLM headers and Dear ImGui sources for the browser build")

# The staged page the web tests open: the folder holding index.html. The browser
# build stages its own.
set(TELLUVANE_WEB_ROOT "" CACHE PATH "The staged web build: the folder holding index.html")
