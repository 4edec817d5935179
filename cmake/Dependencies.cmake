# SPDX-License-Identifier: MIT
# The toolkit comes as two targets. corvane-toolkit-base is wxBase (strings, files, streams,
# events, timers, threads, sockets and IPC): the layers below the windows link only that, and
# corvane_no_gui() compiles them without GUI support, so that a window header there fails
# to build. corvane-toolkit-gui adds the window libraries, for `ui` and `app`.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base net)
add_library(corvane-toolkit-base INTERFACE)
target_include_directories(corvane-toolkit-base SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(corvane-toolkit-base INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(corvane-toolkit-base INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(corvane-toolkit-base INTERFACE ${wxWidgets_LIBRARIES})

unset(wxWidgets_DEFINITIONS)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base net adv)
add_library(corvane-toolkit-gui INTERFACE)
target_link_libraries(corvane-toolkit-gui INTERFACE corvane-toolkit-base ${wxWidgets_LIBRARIES})

# A target that must not use the toolkit's windows: wxUSE_GUI=0 turns every window header
# into a compile error. Private, so that the windows' layers above keep their GUI build.
function(corvane_no_gui target)
  target_compile_definitions(${target} PRIVATE wxUSE_GUI=0)
endfunction()

find_package(OpenSSL 3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KRB5 REQUIRED IMPORTED_TARGET krb5-gssapi krb5 com_err)
pkg_check_modules(LIBPROXY REQUIRED IMPORTED_TARGET libproxy-1.0)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# The desktop's default applications, without any window.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-unix-2.0)
find_package(Threads REQUIRED)
