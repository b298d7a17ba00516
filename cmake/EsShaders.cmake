# The shader files in WebGL2's dialect: the same sources with OpenGL ES 3.0's first
# lines in place of "#version 460 core". Included, it defines
# telluvane_es_shaders(<folder> <output variable>); run with -P, it converts one
# file (-DIN=... -DOUT=...).
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ ${IN} text)
  string(REGEX MATCH "^#version 460 core\n" header "${text}")
  if(NOT header)
    message(FATAL_ERROR "${IN} does not begin with \"#version 460 core\"")
  endif()
  string(LENGTH "${header}" header_length)
  string(SUBSTRING "${text}" ${header_length} -1 body)
  # Fragment shaders have no default float precision in ES.
  file(WRITE ${OUT} "#version 300 es\nprecision highp float;\n${body}")
  return()
endif()

set(TELLUVANE_ES_SHADERS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(telluvane_es_shaders folder output_variable)
  set(outputs)
  foreach(file IN LISTS TELLUVANE_SHADER_FILES)
    add_custom_command(
      OUTPUT ${folder}/${file}
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/shaders/${file} -DOUT=${folder}/${file}
              -P ${TELLUVANE_ES_SHADERS_SCRIPT}
      DEPENDS ${PROJECT_SOURCE_DIR}/shaders/${file} ${TELLUVANE_ES_SHADERS_SCRIPT}
      VERBATIM)
    list(APPEND outputs ${folder}/${file})
  endforeach()
  set(${output_variable} ${outputs} PARENT_SCOPE)
endfunction()
