# The browser build's libraries, under the names the desktop build finds through pkg-config and CMake
# packages, so that the targets link the same names in both. tools/setup/web_deps.sh builds them with emcc
# into RULO_WEB_DEPS; the header-only ones are the system's own headers, linked in one by one there.
set(RULO_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Where tools/setup/web_deps.sh installed the browser build's libraries")
if(NOT EXISTS "${RULO_WEB_DEPS}/lib/libsqlite3.a")
  message(FATAL_ERROR "no browser libraries in ${RULO_WEB_DEPS}: run tools/setup/web_deps.sh first")
endif()

function(rulo_web_library name)
  cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED)
  set(includes)
  foreach(dir ${arg_INCLUDES})
    list(APPEND includes "${RULO_WEB_DEPS}/include/${dir}")
  endforeach()
  set(libs)
  foreach(lib ${arg_LIBS})
    list(APPEND libs "${RULO_WEB_DEPS}/lib/lib${lib}.a")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${libs};${arg_OPTIONS}")
endfunction()

rulo_web_library(PkgConfig::SDL2 INCLUDES SDL2 LIBS SDL2)
rulo_web_library(PkgConfig::SQLITE INCLUDES . LIBS sqlite3)
rulo_web_library(PkgConfig::FREETYPE INCLUDES freetype2 LIBS freetype)
rulo_web_library(PkgConfig::HARFBUZZ INCLUDES harfbuzz LIBS harfbuzz)
rulo_web_library(PkgConfig::STB INCLUDES . stb)
# Emscripten's own OpenAL, on top of WebAudio.
rulo_web_library(PkgConfig::OPENAL OPTIONS -lopenal)
rulo_web_library(nlohmann_json::nlohmann_json INCLUDES .)
rulo_web_library(glm::glm INCLUDES .)
# No threads in the browser build: scene parsing runs on the main thread there.
add_library(Threads::Threads INTERFACE IMPORTED)

# The game reports bad content and setups with exceptions: the browser build must catch them too.
# "wasm" throws with WebAssembly's own exceptions (every current browser has them); "js" goes through
# JavaScript at every call that may throw, which made the game's logic about a third slower.
set(RULO_WEB_EXCEPTIONS "wasm" CACHE STRING "How the browser build throws: wasm or js")
if(RULO_WEB_EXCEPTIONS STREQUAL "wasm")
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
elseif(RULO_WEB_EXCEPTIONS STREQUAL "js")
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
else()
  message(FATAL_ERROR "RULO_WEB_EXCEPTIONS is wasm or js, not ${RULO_WEB_EXCEPTIONS}")
endif()
# WebAssembly SIMD, with the SSE2 intrinsics mapped onto it: the ray casts take their SSE2 path. Off:
# no faster beyond the noise, and a SIMD module does not load at all in Safari before 16.4.
option(RULO_WEB_SIMD "Build the browser version with WebAssembly SIMD" OFF)
if(RULO_WEB_SIMD)
  add_compile_options(-msimd128 -msse2)
  add_link_options(-msimd128)
endif()
add_link_options(-sALLOW_MEMORY_GROWTH=1)
# -O2 rather than -O3: as fast in the 20-level autoplay, and 3 % less to download (docs/web.md).
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

# wasm-ld takes whole archives as GNU ld does; CMake does not know it for this platform.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
