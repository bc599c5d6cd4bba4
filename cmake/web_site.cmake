# Puts the page's files and the built game into one folder of static files.
# - The game's files and the page's script are named after their content (rulo_web.<digest>.wasm), so a
#   host may let browsers keep them for a year; index.html (which names them), the service worker and
#   the manifest keep their names and are revalidated.
# - The service worker's cache is named after a digest of every file, so a new build replaces the old one.
# - Every file gets a gzip and a brotli copy beside it (NAME.gz, NAME.br) where both are smaller than it,
#   for a host that sends them as they are (tools/web/serve.py, nginx's gzip_static and brotli_static).
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})

# NAME.EXT copied as NAME.<digest>.EXT; the new name in the variable OUT.
function(copy_hashed source out)
  file(SHA256 ${source} digest)
  string(SUBSTRING ${digest} 0 16 digest)
  get_filename_component(name ${source} NAME_WLE)
  get_filename_component(extension ${source} LAST_EXT)
  set(hashed ${name}.${digest}${extension})
  file(COPY_FILE ${source} ${SITE}/${hashed})
  set(${out} ${hashed} PARENT_SCOPE)
endfunction()

# The compressed copies, kept by content digest in COMPRESSED so that an unchanged file is not
# compressed again on the next build (brotli's best level takes seconds on the wasm). The bytes that
# go over the wire for the file (its brotli copy's, or its own) in the variable OUT.
find_program(GZIP gzip REQUIRED)
find_program(BROTLI brotli)
if(NOT BROTLI)
  message(FATAL_ERROR "brotli is missing (Debian's package brotli; tools/setup/web_deps.sh installs it)")
endif()
file(MAKE_DIRECTORY ${COMPRESSED})
function(compress name out)
  file(SHA256 ${SITE}/${name} digest)
  file(SIZE ${SITE}/${name} size)
  set(smaller TRUE)
  foreach(kind gz br)
    set(kept ${COMPRESSED}/${digest}.${kind})
    if(NOT EXISTS ${kept})
      if(kind STREQUAL gz)
        execute_process(COMMAND ${GZIP} -9 -n -c ${SITE}/${name} OUTPUT_FILE ${kept}.new COMMAND_ERROR_IS_FATAL ANY)
      else()
        execute_process(COMMAND ${BROTLI} -q 11 -w 24 -c ${SITE}/${name} OUTPUT_FILE ${kept}.new COMMAND_ERROR_IS_FATAL ANY)
      endif()
      file(RENAME ${kept}.new ${kept})
    endif()
    file(SIZE ${kept} packed)
    if(NOT packed LESS size)
      set(smaller FALSE)
    endif()
  endforeach()
  # Both copies or neither, so that every answer for the file says that it varies with the encoding.
  set(${out} ${size} PARENT_SCOPE)
  if(smaller)
    file(COPY_FILE ${COMPRESSED}/${digest}.gz ${SITE}/${name}.gz)
    file(COPY_FILE ${COMPRESSED}/${digest}.br ${SITE}/${name}.br)
    file(SIZE ${SITE}/${name}.br packed)
    set(${out} ${packed} PARENT_SCOPE)
  endif()
endfunction()

copy_hashed(${SHELL}/app.js RULO_APP_JS)
set(map "")
foreach(name rulo_web.js rulo_web.wasm rulo_web.data)
  copy_hashed(${BUILD}/${name} hashed)
  file(SIZE ${SITE}/${hashed} bytes)
  compress(${hashed} sent)
  string(APPEND map "\"${name}\": {\"name\": \"${hashed}\", \"bytes\": ${bytes}, \"sent\": ${sent}}, ")
  list(APPEND hashed_files ${hashed})
endforeach()
# The picture control and its worker (shell/picture.js), which the page loads after the game's script.
copy_hashed(${SHELL}/picture.js RULO_PICTURE_JS)
copy_hashed(${SHELL}/picture_worker.js picture_worker)
file(SIZE ${SITE}/${picture_worker} bytes)
compress(${picture_worker} sent)
string(APPEND map "\"picture_worker.js\": {\"name\": \"${picture_worker}\", \"bytes\": ${bytes}, \"sent\": ${sent}}, ")
list(APPEND hashed_files ${picture_worker})
string(REGEX REPLACE ", $" "" map "${map}")
# index.html tells app.js the game's file names (emscripten asks for rulo_web.wasm and rulo_web.data)
# and sizes (the loading bar's).
set(RULO_SITE_MAP "{${map}}")
configure_file(${SHELL}/index.html ${SITE}/index.html @ONLY)
# The icons come from tools/make_ui_art --web-icons.
set(icons icon-192.png icon-512.png icon-maskable-512.png)
foreach(name manifest.webmanifest ${icons})
  file(COPY ${SHELL}/${name} DESTINATION ${SITE})
endforeach()

set(files index.html ${RULO_APP_JS} ${RULO_PICTURE_JS} manifest.webmanifest ${hashed_files} ${icons})
set(digests "")
foreach(name ${files})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests ${digest})
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 RULO_SITE_VERSION)
set(RULO_SITE_FILES "")
foreach(name ${files})
  string(APPEND RULO_SITE_FILES "  './${name}',\n")
endforeach()
configure_file(${SHELL}/sw.js ${SITE}/sw.js @ONLY)

foreach(name index.html ${RULO_APP_JS} ${RULO_PICTURE_JS} manifest.webmanifest ${icons} sw.js)
  compress(${name} sent)
endforeach()
