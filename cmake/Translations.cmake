# The game's texts in other languages: po/<language>.po compiled into
# locale/<language>/LC_MESSAGES/cratefall.mo in the build folder (where the program finds them while it is
# developed), installed under share/locale and bundled into the browser build.
find_program(MSGFMT msgfmt REQUIRED)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/po/LINGUAS CRATEFALL_LANGUAGES REGEX "^[^#]")
set(CRATEFALL_CATALOG_DIR ${CMAKE_CURRENT_BINARY_DIR}/locale)
set(CRATEFALL_CATALOGS "")
foreach(language ${CRATEFALL_LANGUAGES})
  set(po ${CMAKE_CURRENT_SOURCE_DIR}/po/${language}.po)
  set(mo ${CRATEFALL_CATALOG_DIR}/${language}/LC_MESSAGES/cratefall.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CRATEFALL_CATALOG_DIR}/${language}/LC_MESSAGES
    COMMAND ${MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND CRATEFALL_CATALOGS ${mo})
  if(NOT EMSCRIPTEN)
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_DATADIR}/locale/${language}/LC_MESSAGES)
  endif()
endforeach()
add_custom_target(cratefall_catalogs ALL DEPENDS ${CRATEFALL_CATALOGS})
