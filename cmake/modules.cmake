# Modules: every folder of src/ that holds code is one library, built from its .cpp files, that names the
# modules it uses. A module's headers are reachable only through a folder of links of its own, which the
# build hands to the module itself and to the modules that name it (directly or through a module they name),
# so an include of a module that is not named fails to compile.

# Links a module, or an outside library, into a target. Components register themselves for scene data
# from static initialisers, which a plain archive link would drop: static modules link as whole archives.
function(rulo_link_modules target scope)
  foreach(used ${ARGN})
    if(used MATCHES "^[a-z/]+$")
      string(REPLACE "/" "_" used "rulo_${used}")
      if(NOT RULO_SHARED_LIBS)
        set(used "$<LINK_LIBRARY:WHOLE_ARCHIVE,${used}>")
      endif()
    endif()
    target_link_libraries(${target} ${scope} ${used})
  endforeach()
endfunction()

# rulo_module([USES module...] [LIBS outside-library...]) in a folder of src/: the module of that folder,
# target rulo_<path with _ for />, e.g. src/platform/render is rulo_platform_render. USES names modules by
# their path under src/ (platform/base, core), as their headers are included.
function(rulo_module)
  cmake_parse_arguments(arg "" "" "USES;LIBS" ${ARGN})
  file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" target "rulo_${path}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(RULO_SHARED_LIBS)
    add_library(${target} SHARED ${sources})
  else()
    add_library(${target} STATIC ${sources})
  endif()
  set(headers ${CMAKE_BINARY_DIR}/modules/${target})
  get_filename_component(parent ${headers}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${headers}/${path})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${headers}/${path} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${headers})
  rulo_link_modules(${target} PUBLIC ${arg_USES})
  target_link_libraries(${target} PUBLIC ${arg_LIBS})
  rulo_warnings(${target})
  # The include paths let a module reach what the modules it names reach; this check holds it to the
  # modules it names itself.
  list(FILTER arg_USES INCLUDE REGEX "^[a-z/]+$")
  file(GLOB checked CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(stamp ${headers}.includes-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${path} "-DUSES=${arg_USES}" "-DMODULES=${RULO_MODULES}"
            -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${checked} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking the includes of module ${path}" VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
