# SPDX-License-Identifier: MIT
# The Debian package, made by CPack from the install rules (scripts/package.sh runs it):
# corvane-agent_<version>_<arch>.deb, with the libraries it needs found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane-agent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Halvorn)
set(CPACK_PACKAGE_CONTACT "Halvorn Corvane team <corvane@halvorn.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "agent for centrally configured browser engines")
set(CPACK_PACKAGE_DESCRIPTION
    "The Corvane agent connects to its organisation's configuration server when
the desktop session starts, installs the browser engines the configuration
names, and opens every link in the engine whose zones accept it, or in the
user's own browser. It lives in the notification area and can be the
desktop's handler for web links.")
# Installed into a staging root with DESTDIR under the prefix /usr, so the autostart entry lands
# in /etc as it does for `cmake --install`.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-mime registers the link handler; xdg-settings finds the user's own browser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, gtk-update-icon-cache")

# Everything the package puts under /etc is a configuration file: dpkg keeps a user's changes
# on upgrade and removes it on purge.
set(_conffiles ${CMAKE_BINARY_DIR}/package-control/conffiles)
file(WRITE ${_conffiles} "/etc/xdg/autostart/corvane-agent.desktop\n/etc/chromium/native-messaging-hosts/corvane.native_host.json\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/resources/package/postinst ${CMAKE_SOURCE_DIR}/resources/package/postrm ${_conffiles})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Packing never builds: scripts/package.sh builds first, and the package test packs the tree it
# runs in as it is.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
