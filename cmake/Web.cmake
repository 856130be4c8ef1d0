# The browser build (Emscripten), set up by scripts/web with the libraries it built from Debian's sources.
# Included from the top-level CMakeLists.txt when EMSCRIPTEN is set.

# The static installs only name their -static targets; the game links the plain names.
foreach(pair SDL2::SDL2=SDL2::SDL2-static SDL2_image::SDL2_image=SDL2_image::SDL2_image-static
             SDL2_ttf::SDL2_ttf=SDL2_ttf::SDL2_ttf-static)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 plain)
  list(GET pair 1 static)
  if(NOT TARGET ${plain} AND TARGET ${static})
    add_library(${plain} ALIAS ${static})
  endif()
endforeach()

# The font travels in the page's data bundle, at this path in the browser's file system.
set(CRATEFALL_WEB_FONT "" CACHE FILEPATH "The font file put into the web data bundle")
if(NOT CRATEFALL_WEB_FONT)
  message(FATAL_ERROR "CRATEFALL_WEB_FONT names the font to bundle (scripts/web sets it)")
endif()
set(CRATEFALL_FONT_FILE /fonts/DejaVuSans-Bold.ttf CACHE FILEPATH "" FORCE)

# The game reports and survives exceptions; Emscripten only unwinds when asked to.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Emscripten 3.1.6's library has only <experimental/coroutine>, which its compiler calls deprecated.
add_compile_options(-Wno-deprecated-experimental-coroutine)

set(CRATEFALL_WEB_SITE ${CMAKE_BINARY_DIR}/site)

# Links the program for the page in web/: cratefall.js, cratefall.wasm and cratefall.data in site/.
function(cratefall_web_program target)
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    # SDL's audio: resumes the browser's audio context on the first touch or key, and calls back with dynCall.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web-library-functions.json
    -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,ENV,addRunDependency,removeRunDependency,UTF8ToString,ccall]
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${CRATEFALL_WEB_FONT}@${CRATEFALL_FONT_FILE}"
    "SHELL:--preload-file ${CRATEFALL_CATALOG_DIR}@/locale")
  file(GLOB_RECURSE bundled CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
  list(APPEND bundled ${CRATEFALL_WEB_FONT} ${CMAKE_SOURCE_DIR}/cmake/web-library-functions.json
       ${CRATEFALL_CATALOGS})
  set_target_properties(${target} PROPERTIES
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${CRATEFALL_WEB_SITE}
    LINK_DEPENDS "${bundled}")
  file(GLOB page CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.js
       ${CMAKE_SOURCE_DIR}/web/*.css ${CMAKE_SOURCE_DIR}/web/*.webmanifest)
  set(icon ${CMAKE_SOURCE_DIR}/assets/art/app_icon.svg)  # the launcher's icon
  add_custom_target(cratefall_web_page ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CRATEFALL_WEB_SITE}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page} ${CRATEFALL_WEB_SITE}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${icon}
            ${CRATEFALL_WEB_SITE}/icon.svg
    DEPENDS ${page} ${icon}
    COMMENT "Copying the page")
  # Then the stamps, the launcher icons and the precompressed copies (cmake/web-site.mjs says what).
  find_program(CRATEFALL_NODE NAMES node nodejs REQUIRED)
  add_custom_target(cratefall_web_site ALL
    COMMAND ${CRATEFALL_NODE} ${CMAKE_SOURCE_DIR}/cmake/web-site.mjs ${CRATEFALL_WEB_SITE} ${icon}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/web-site.mjs
    COMMENT "Finishing the site: stamps, icons, precompressed copies")
  add_dependencies(cratefall_web_site ${target} cratefall_web_page)
endfunction()
