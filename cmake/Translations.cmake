# SPDX-License-Identifier: MIT
# The "corvane" message catalogues: extracted from the sources with xgettext (target
# corvane-pot, run by hand when texts change) and compiled at every build into
# <build>/locale/<lang>/LC_MESSAGES/corvane.mo, where the agent looks for them.
find_program(MSGFMT msgfmt REQUIRED)
find_program(XGETTEXT xgettext)
find_program(MSGMERGE msgmerge)
# en_GB holds no translations: it exists so that English loads like the other languages.
set(CORVANE_LANGUAGES en_GB fr de nl)
set(_po_dir ${CMAKE_SOURCE_DIR}/resources/po)
set(_mo_files)
foreach(lang IN LISTS CORVANE_LANGUAGES)
  set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/corvane.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT} --check-format -o ${mo} ${_po_dir}/${lang}.po
    DEPENDS ${_po_dir}/${lang}.po
    COMMENT "Compiling the ${lang} catalogue")
  list(APPEND _mo_files ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(corvane-catalogues ALL DEPENDS ${_mo_files})

if(XGETTEXT AND MSGMERGE)
  add_custom_target(corvane-pot
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/update-catalogues.sh
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Extracting texts into resources/po/corvane.pot and merging the catalogues")
endif()
