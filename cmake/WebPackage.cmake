# The page beside the viewer's script and module, and the zip of that folder
# (telluvane-web.zip, with the folder telluvane/ inside) for any static web server.
configure_file(${PROJECT_SOURCE_DIR}/app/web/index.html ${TELLUVANE_WEB_ROOT}/index.html COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/telluvane.png ${TELLUVANE_WEB_ROOT}/telluvane.png COPYONLY)
add_custom_target(
  web_zip ALL
  COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/telluvane-web.zip --format=zip telluvane
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing telluvane-web.zip"
  VERBATIM)
add_dependencies(web_zip telluvane)
