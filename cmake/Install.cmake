# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place besides the programs and the catalogues: the desktop
# entries, the autostart entry, the icons, the AppStream metainfo, the manual pages and the
# package documents. The entries and the metainfo take their translations from resources/po,
# like every other text of the agent.
set(CORVANE_APP_ID com.halvorn.corvane)
set(_resources ${CMAKE_SOURCE_DIR}/resources)
set(_po_dir ${_resources}/po)
set(_share ${CMAKE_BINARY_DIR}/share)
file(GLOB _po_files CONFIGURE_DEPENDS ${_po_dir}/*.po)
find_program(GZIP gzip REQUIRED)
find_program(DATE date REQUIRED)
set(_generated)

# Desktop entries: the template's Name, GenericName, Comment and Keywords with their translations.
foreach(entry corvane-agent corvane-agent-url corvane-agent-autostart)
  set(out ${_share}/applications/${entry}.desktop)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_share}/applications
    COMMAND ${MSGFMT} --desktop --template=${_resources}/desktop/${entry}.desktop.in -d ${_po_dir} -o ${out}
    DEPENDS ${_resources}/desktop/${entry}.desktop.in ${_po_files} ${_po_dir}/LINGUAS
    COMMENT "Translating ${entry}.desktop"
    VERBATIM)
  list(APPEND _generated ${out})
endforeach()

# The metainfo: version and release date from the project, texts translated.
configure_file(${_resources}/desktop/${CORVANE_APP_ID}.metainfo.xml.in
               ${_share}/template/${CORVANE_APP_ID}.metainfo.xml @ONLY)
set(_metainfo ${_share}/metainfo/${CORVANE_APP_ID}.metainfo.xml)
add_custom_command(
  OUTPUT ${_metainfo}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_share}/metainfo
  COMMAND ${MSGFMT} --xml --template=${_share}/template/${CORVANE_APP_ID}.metainfo.xml -d ${_po_dir} -o ${_metainfo}
  DEPENDS ${_share}/template/${CORVANE_APP_ID}.metainfo.xml ${_po_files} ${_po_dir}/LINGUAS
  COMMENT "Translating the metainfo"
  VERBATIM)
list(APPEND _generated ${_metainfo})

# Manual pages, compressed as Debian wants them (-n: no name or time stamp inside).
set(_man_pages corvane-agent corvane-native-host)
if(CORVANE_INSTALL_TOOLS)
  list(APPEND _man_pages corvane-devserver corvane-engine-host)
endif()
foreach(page IN LISTS _man_pages)
  configure_file(${_resources}/man/${page}.1.in ${_share}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${_share}/man/${page}.1.gz
    COMMAND ${GZIP} -9nkf ${_share}/man/${page}.1
    DEPENDS ${_share}/man/${page}.1
    COMMENT "Compressing the manual page ${page}.1"
    VERBATIM)
  list(APPEND _generated ${_share}/man/${page}.1.gz)
  install(FILES ${_share}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The package's change log, dated with the release.
execute_process(COMMAND ${DATE} -u -R -d "${CORVANE_RELEASE_DATE} 12:00" OUTPUT_VARIABLE CORVANE_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${_resources}/package/changelog.in ${_share}/doc/changelog @ONLY)
add_custom_command(
  OUTPUT ${_share}/doc/changelog.gz
  COMMAND ${GZIP} -9nkf ${_share}/doc/changelog
  DEPENDS ${_share}/doc/changelog
  VERBATIM)
list(APPEND _generated ${_share}/doc/changelog.gz)

add_custom_target(corvane-install-files ALL DEPENDS ${_generated})

install(FILES ${_share}/applications/corvane-agent.desktop ${_share}/applications/corvane-agent-url.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Started with every desktop session; a user turns it off in the session settings. Under the
# prefix /usr it goes to /etc/xdg/autostart, under any other to <prefix>/etc/xdg/autostart: the
# directory is chosen when installing, so `cmake --install --prefix` and the package agree.
set(_autostart_entry ${_share}/applications/corvane-agent-autostart.desktop)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(_autostart_dir /etc/xdg/autostart)
  else()
    set(_autostart_dir \"\${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart\")
  endif()
  file(INSTALL DESTINATION \"\${_autostart_dir}\" TYPE FILE RENAME corvane-agent.desktop
       FILES \"${_autostart_entry}\")
")
install(FILES ${_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 24 32 48 64 128 256)
  install(FILES ${_resources}/images/app-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME corvane-agent.png)
endforeach()
install(FILES ${_resources}/desktop/corvane-agent.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${_resources}/package/copyright ${_share}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvane-agent)

# The browser extension that hands an engine's own navigations to the agent, and the native
# messaging host manifests that let Firefox and Chromium start corvane-native-host for it. The
# Chromium ID follows from the public key in the extension's manifest.
set(CORVANE_EXTENSION_GECKO_ID engine-links@corvane.halvorn.invalid)
set(CORVANE_EXTENSION_CHROMIUM_ID baiejnddanfonjkfglkjggilljkdbggf)
# Chromium takes at most four numbers below 65536 as an extension's version: the agent's third
# number (201201) becomes two (2012.1).
math(EXPR _build_high "${PROJECT_VERSION_PATCH} / 100")
math(EXPR _build_low "${PROJECT_VERSION_PATCH} % 100")
set(CORVANE_EXTENSION_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${_build_high}.${_build_low}")
configure_file(${_resources}/extension/manifest.json.in ${_share}/extension/manifest.json @ONLY)
configure_file(${_resources}/extension/background.js ${_share}/extension/background.js COPYONLY)
install(DIRECTORY ${_share}/extension DESTINATION ${CMAKE_INSTALL_DATADIR}/corvane-agent)
# The manifests name the program by its installed path, so they are written when installing.
# Firefox reads <prefix>/lib/mozilla, Chromium /etc/chromium under the prefix /usr.
install(CODE "
  set(CORVANE_NATIVE_HOST_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvane-native-host\")
  set(CORVANE_EXTENSION_GECKO_ID ${CORVANE_EXTENSION_GECKO_ID})
  set(CORVANE_EXTENSION_CHROMIUM_ID ${CORVANE_EXTENSION_CHROMIUM_ID})
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(_chromium_dir /etc/chromium/native-messaging-hosts)
  else()
    set(_chromium_dir \"\${CMAKE_INSTALL_PREFIX}/etc/chromium/native-messaging-hosts\")
  endif()
  foreach(browser firefox chromium)
    configure_file(\"${_resources}/native-messaging/\${browser}.json.in\"
                   \"${_share}/native-messaging/\${browser}/corvane.native_host.json\" @ONLY)
  endforeach()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/mozilla/native-messaging-hosts\" TYPE FILE
       FILES \"${_share}/native-messaging/firefox/corvane.native_host.json\")
  file(INSTALL DESTINATION \"\${_chromium_dir}\" TYPE FILE
       FILES \"${_share}/native-messaging/chromium/corvane.native_host.json\")
")
