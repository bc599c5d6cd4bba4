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
# The fallback font goes subset (HarfBuzz's hb-subset) to the characters the game can show: its texts
# are ASCII, and Latin-1, the general punctuation, the euro and trade mark signs stay for safety (744 kB
# to 46 kB). Comfortaa stays whole: its licence reserves its name for unmodified copies.
find_program(HB_SUBSET hb-subset)
if(NOT HB_SUBSET)
  message(FATAL_ERROR "hb-subset is missing (Debian's package libharfbuzz-bin; tools/setup/web_deps.sh installs it)")
endif()
set(rulo_fallback_font ${CMAKE_SOURCE_DIR}/content/fonts/DejaVuSans.ttf)
set(rulo_web_font ${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf)
add_custom_command(OUTPUT ${rulo_web_font}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
  COMMAND ${HB_SUBSET} --font-file=${rulo_fallback_font} --unicodes=20-7E,A0-FF,2000-206F,20AC,2122,FFFD
    --output-file=${rulo_web_font}
  DEPENDS ${rulo_fallback_font} COMMENT "Subsetting the fallback font for the browser")
add_custom_target(rulo_web_font DEPENDS ${rulo_web_font})
add_dependencies(rulo_web rulo_web_font)
# The same module runs in the page's picture worker too (shell/picture_worker.js), which makes a player's level
# on memory of its own.
target_link_options(rulo_web PRIVATE -sENVIRONMENT=web,worker -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sINITIAL_MEMORY=16777216 -lidbfs.js -sGL_TRACK_ERRORS=0 -sGL_POOL_TEMP_BUFFERS=0 -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,FS
  "--pre-js=${rulo_shell}/pre.js" "--exclude-file=${rulo_fallback_font}" "--preload-file=${CMAKE_SOURCE_DIR}/content@/content"
  "--preload-file=${rulo_web_font}@/content/fonts/DejaVuSans.ttf")
set_property(TARGET rulo_web APPEND PROPERTY LINK_DEPENDS ${rulo_web_font})
set_property(TARGET rulo_web APPEND PROPERTY LINK_DEPENDS ${rulo_shell}/pre.js)
file(GLOB_RECURSE rulo_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_property(TARGET rulo_web APPEND PROPERTY LINK_DEPENDS ${rulo_content})

file(GLOB rulo_shell_files CONFIGURE_DEPENDS ${rulo_shell}/*)
add_custom_target(rulo_site ALL
  COMMAND ${CMAKE_COMMAND} -DSHELL=${rulo_shell} -DBUILD=${CMAKE_BINARY_DIR} -DSITE=${CMAKE_BINARY_DIR}/site
    -DCOMPRESSED=${CMAKE_BINARY_DIR}/compressed -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS rulo_web ${rulo_shell_files} ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "Assembling the site in ${CMAKE_BINARY_DIR}/site")
