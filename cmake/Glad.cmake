# Generates the GL 4.6 core loader into the build tree; nothing generated is committed.
find_program(GLAD_EXECUTABLE glad REQUIRED)

set(GLAD_DIR ${CMAKE_BINARY_DIR}/glad)
add_custom_command(
  OUTPUT ${GLAD_DIR}/src/gl.c ${GLAD_DIR}/include/glad/gl.h ${GLAD_DIR}/include/KHR/khrplatform.h
  COMMAND ${GLAD_EXECUTABLE} --quiet --api gl:core=4.6 --out-path ${GLAD_DIR} --reproducible c
  COMMENT "Generating the OpenGL 4.6 core loader"
  VERBATIM)

add_library(glad STATIC ${GLAD_DIR}/src/gl.c)
target_include_directories(glad SYSTEM PUBLIC ${GLAD_DIR}/include)
target_link_libraries(glad PUBLIC ${CMAKE_DL_LIBS})
set_target_properties(glad PROPERTIES POSITION_INDEPENDENT_CODE ON)
