# The page beside the viewer's script and module, and the zip of that folder
# (telluvane-web.zip, with the folder telluvane/ inside) for any static web server.
configure_file(${PROJECT_SOURCE_DIR}/app/web/index.html ${TELLUVANE_WEB_ROOT}/index.html COPYONLY)
# The page's icons: a tab's and a phone's home screen's, each a few KB (the desktop's
# 256-pixel icon, data/telluvane.png, is 75 KB). Made from it by ImageMagick:
#   convert data/telluvane.png -resize 32x32 -strip PNG32:app/web/icon-32.png
#   convert data/telluvane.png -resize 180x180 -background black -alpha remove -alpha off -strip -colors 32 PNG8:app/web/icon-180.png
foreach(icon IN ITEMS icon-32.png icon-180.png)
  configure_file(${PROJECT_SOURCE_DIR}/app/web/${icon} ${TELLUVANE_WEB_ROOT}/${icon} COPYONLY)
endforeach()
add_custom_target(
  web_zip ALL
  COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/telluvane-web.zip --format=zip telluvane
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing telluvane-web.zip"
  VERBATIM)
add_dependencies(web_zip telluvane)
