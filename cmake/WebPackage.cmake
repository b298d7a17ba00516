# The page beside the viewer's script and module, and the zip of that folder
# (telluvane-web.zip, with the folder telluvane/ inside) for any static web server.
configure_file(${PROJECT_SOURCE_DIR}/app/web/index.html ${TELLUVANE_WEB_ROOT}/index.html COPYONLY)
# The page's icons: a tab's, an iPhone's home screen's, and the installed app's
# (192 and 512 pixels; the 512 one keeps the sun inside the middle 80 %, so that it
# serves as a maskable icon too), each a few KB (the desktop's 256-pixel icon,
# data/telluvane.png, is 75 KB). Made from it by ImageMagick:
#   convert data/telluvane.png -resize 32x32 -strip PNG32:app/web/icon-32.png
#   convert data/telluvane.png -resize 180x180 -background black -alpha remove -alpha off -strip -colors 32 PNG8:app/web/icon-180.png
#   convert data/telluvane.png -resize 192x192 -background black -alpha remove -alpha off -strip -colors 32 PNG8:app/web/icon-192.png
#   convert data/telluvane.png -resize 400x400 -background black -alpha remove -alpha off -gravity center -extent 512x512 -strip -colors 32 PNG8:app/web/icon-512.png
foreach(file IN ITEMS icon-32.png icon-180.png icon-192.png icon-512.png manifest.json)
  configure_file(${PROJECT_SOURCE_DIR}/app/web/${file} ${TELLUVANE_WEB_ROOT}/${file} COPYONLY)
endforeach()
# The service worker that keeps the page for offline use, stamped with every file of
# the folder and its digest once they are all built: a new build is a new worker.
set(worker_template ${PROJECT_SOURCE_DIR}/app/web/service-worker.js)
set(worker ${TELLUVANE_WEB_ROOT}/service-worker.js)
add_custom_command(
  OUTPUT ${worker}
  COMMAND ${CMAKE_COMMAND} -DROOT=${TELLUVANE_WEB_ROOT} -DTEMPLATE=${worker_template}
          -P ${PROJECT_SOURCE_DIR}/cmake/WebWorkerStamp.cmake
  DEPENDS telluvane ${worker_template} ${PROJECT_SOURCE_DIR}/cmake/WebWorkerStamp.cmake
          ${PROJECT_SOURCE_DIR}/app/web/index.html ${PROJECT_SOURCE_DIR}/app/web/manifest.json
  COMMENT "Stamping the page's service worker"
  VERBATIM)
add_custom_target(web_worker DEPENDS ${worker})
add_custom_target(
  web_zip ALL
  COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/telluvane-web.zip --format=zip telluvane
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing telluvane-web.zip"
  VERBATIM)
add_dependencies(web_zip telluvane web_worker)
