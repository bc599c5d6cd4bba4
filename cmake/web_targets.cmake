# The browser build's programs. `rulo` (from the shared main) is the headless game for node, reading the
# content and the data folder straight from the machine's file system; `rulo_web` is the page's game,
# and `rulo_site` the folder of static files a web host serves (build/web/site).
# Node has a fetch() that cannot read files, which 3.1.6 would take for the wasm: compile it synchronously.
target_link_options(rulo PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)

set(rulo_shell ${CMAKE_SOURCE_DIR}/src/app/web/shell)
add_executable(rulo_web ${CMAKE_SOURCE_DIR}/src/app/web/main.cpp)
target_link_libraries(rulo_web PRIVATE rulo_app)
rulo_link_modules(rulo_web PRIVATE app/web)
rulo_warnings(rulo_web)
# The content is one preloaded data file; settings.db lives in IndexedDB (mounted by pre.js). The
# heap starts at 16 MiB and grows as needed: 20 levels of play peak near 20 MiB. The GL calls skip
# what only OpenGL ES or WebGL 1 needs: errors that WebGL does not raise itself, a pool of temporary
# arrays that WebGL 2's calls do without.
target_link_options(rulo_web PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sINITIAL_MEMORY=16777216 -lidbfs.js -sGL_TRACK_ERRORS=0 -sGL_POOL_TEMP_BUFFERS=0 -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,FS
  "--pre-js=${rulo_shell}/pre.js" "--preload-file=${CMAKE_SOURCE_DIR}/content@/content")
set_property(TARGET rulo_web APPEND PROPERTY LINK_DEPENDS ${rulo_shell}/pre.js)
file(GLOB_RECURSE rulo_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_property(TARGET rulo_web APPEND PROPERTY LINK_DEPENDS ${rulo_content})

file(GLOB rulo_shell_files CONFIGURE_DEPENDS ${rulo_shell}/*)
add_custom_target(rulo_site ALL
  COMMAND ${CMAKE_COMMAND} -DSHELL=${rulo_shell} -DBUILD=${CMAKE_BINARY_DIR} -DSITE=${CMAKE_BINARY_DIR}/site
    -DCOMPRESSED=${CMAKE_BINARY_DIR}/compressed -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS rulo_web ${rulo_shell_files} ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "Assembling the site in ${CMAKE_BINARY_DIR}/site")
