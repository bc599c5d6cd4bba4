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
# The data file holds what the first frame needs; the later levels' pictures, the sounds and the music
# come after it in packs (build/web/content/late, fetched by late.js), listed in the data file's
# late.json with their sizes (tools/web/split_content.py).
file(GLOB_RECURSE rulo_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set(rulo_split ${CMAKE_BINARY_DIR}/content)
set(rulo_split_stamp ${rulo_split}/split.stamp)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${rulo_split_stamp}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/web/split_content.py ${CMAKE_SOURCE_DIR}/content
    ${rulo_web_font} ${rulo_split}
  COMMAND ${CMAKE_COMMAND} -E touch ${rulo_split_stamp}
  DEPENDS ${rulo_content} ${rulo_web_font} ${CMAKE_SOURCE_DIR}/tools/web/split_content.py
  COMMENT "Splitting the content into the first frame's and the later packs")
add_custom_target(rulo_web_content DEPENDS ${rulo_split_stamp})
add_dependencies(rulo_web rulo_web_content)
# The same module runs in the page's picture worker too (shell/picture_worker.js), which makes a player's level
# on memory of its own.
target_link_options(rulo_web PRIVATE -sENVIRONMENT=web,worker -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sINITIAL_MEMORY=16777216 -lidbfs.js -sGL_TRACK_ERRORS=0 -sGL_POOL_TEMP_BUFFERS=0 -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,FS
  "--pre-js=${rulo_shell}/pre.js" "--pre-js=${rulo_shell}/late.js" "--preload-file=${rulo_split}/first@/content")
set_property(TARGET rulo_web APPEND PROPERTY LINK_DEPENDS ${rulo_split_stamp})
set_property(TARGET rulo_web APPEND PROPERTY LINK_DEPENDS ${rulo_shell}/pre.js ${rulo_shell}/late.js)

file(GLOB rulo_shell_files CONFIGURE_DEPENDS ${rulo_shell}/*)
add_custom_target(rulo_site ALL
  COMMAND ${CMAKE_COMMAND} -DSHELL=${rulo_shell} -DBUILD=${CMAKE_BINARY_DIR} -DSITE=${CMAKE_BINARY_DIR}/site
    -DCOMPRESSED=${CMAKE_BINARY_DIR}/compressed -DLATE=${rulo_split}/late -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS rulo_web ${rulo_shell_files} ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "Assembling the site in ${CMAKE_BINARY_DIR}/site")

# After the link's own -O2, binaryen's size passes (Debian's binaryen): the wasm is 9 % smaller raw
# (1 % in brotli) and the 20-level logic measured as fast (docs/web.md, Figures).
find_program(WASM_OPT wasm-opt)
if(NOT WASM_OPT)
  message(FATAL_ERROR "wasm-opt is missing (Debian's package binaryen; tools/setup/web_deps.sh installs it)")
endif()
foreach(program rulo rulo_web)
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${WASM_OPT} -Oz --enable-exception-handling --enable-sign-ext --enable-mutable-globals
      $<TARGET_FILE_DIR:${program}>/${program}.wasm -o $<TARGET_FILE_DIR:${program}>/${program}.small.wasm
    COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE_DIR:${program}>/${program}.small.wasm
      $<TARGET_FILE_DIR:${program}>/${program}.wasm
    COMMENT "Optimising ${program}.wasm for size (wasm-opt -Oz)")
endforeach()
