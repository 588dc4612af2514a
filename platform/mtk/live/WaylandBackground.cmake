# The background-layer surface on Wayland: libwayland-client and -egl, and client code generated
# by wayland-scanner from the layer-shell protocol (which needs xdg-shell's popups), the
# foreign-toplevel list and xdg-output (output names and logical geometry). Without any of them the view has no Wayland background and
# the desktop window stays an X11 window.
pkg_check_modules(MTK_WAYLAND QUIET IMPORTED_TARGET wayland-client wayland-egl)
find_package(Qt6 QUIET COMPONENTS Network)
pkg_check_modules(MTK_WAYLAND_SCANNER QUIET wayland-scanner)
pkg_check_modules(MTK_WAYLAND_PROTOCOLS QUIET wayland-protocols)
if(MTK_WAYLAND_SCANNER_FOUND)
  pkg_get_variable(MTK_WAYLAND_SCANNER_PROGRAM wayland-scanner wayland_scanner)
endif()
if(MTK_WAYLAND_PROTOCOLS_FOUND)
  pkg_get_variable(MTK_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
endif()
# The layer-shell XML has no package of its own; Debian ships it with the Rust protocol crate.
file(GLOB MTK_LAYER_SHELL_CANDIDATES
     /usr/share/wlr-protocols/unstable/wlr-layer-shell-unstable-v1.xml
     /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable/wlr-layer-shell-unstable-v1.xml)
set(MTK_LAYER_SHELL_XML "")
if(MTK_LAYER_SHELL_CANDIDATES)
  list(SORT MTK_LAYER_SHELL_CANDIDATES)
  list(REVERSE MTK_LAYER_SHELL_CANDIDATES)
  list(GET MTK_LAYER_SHELL_CANDIDATES 0 MTK_LAYER_SHELL_XML)
endif()
# The foreign-toplevel list (which windows are maximised or fullscreen where) comes beside it.
string(REPLACE "wlr-layer-shell-unstable-v1.xml" "wlr-foreign-toplevel-management-unstable-v1.xml"
       MTK_FOREIGN_TOPLEVEL_XML "${MTK_LAYER_SHELL_XML}")
set(MTK_XDG_SHELL_XML ${MTK_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml)
set(MTK_XDG_OUTPUT_XML ${MTK_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml)
if(NOT MTK_WAYLAND_FOUND OR NOT Qt6Network_FOUND OR NOT MTK_WAYLAND_SCANNER_PROGRAM OR NOT MTK_LAYER_SHELL_XML
   OR NOT EXISTS "${MTK_FOREIGN_TOPLEVEL_XML}" OR NOT EXISTS "${MTK_XDG_SHELL_XML}" OR NOT EXISTS "${MTK_XDG_OUTPUT_XML}")
  message(STATUS "platform_mtk_live: libwayland, wayland-scanner, Qt 6 Network or the protocol files not found; no Wayland background")
  target_sources(platform_mtk_live PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/NoWaylandBackground.cpp)
  return()
endif()

set(MTK_WAYLAND_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/wayland)
file(MAKE_DIRECTORY ${MTK_WAYLAND_GENERATED})
set(MTK_WAYLAND_PROTOCOL_SOURCES)
foreach(pair "wlr-layer-shell-unstable-v1|${MTK_LAYER_SHELL_XML}" "xdg-shell|${MTK_XDG_SHELL_XML}"
             "wlr-foreign-toplevel-management-unstable-v1|${MTK_FOREIGN_TOPLEVEL_XML}"
             "xdg-output-unstable-v1|${MTK_XDG_OUTPUT_XML}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 xml)
  add_custom_command(
    OUTPUT ${MTK_WAYLAND_GENERATED}/${name}-client-protocol.h ${MTK_WAYLAND_GENERATED}/${name}-protocol.c
    COMMAND ${MTK_WAYLAND_SCANNER_PROGRAM} client-header ${xml} ${MTK_WAYLAND_GENERATED}/${name}-client-protocol.h
    COMMAND ${MTK_WAYLAND_SCANNER_PROGRAM} private-code ${xml} ${MTK_WAYLAND_GENERATED}/${name}-protocol.c
    DEPENDS ${xml}
    COMMENT "wayland-scanner: ${name}")
  list(APPEND MTK_WAYLAND_PROTOCOL_SOURCES ${MTK_WAYLAND_GENERATED}/${name}-client-protocol.h
       ${MTK_WAYLAND_GENERATED}/${name}-protocol.c)
endforeach()
# Generated C: outside the project's warning rules.
add_library(mtk_wayland_protocols STATIC ${MTK_WAYLAND_PROTOCOL_SOURCES})
set_target_properties(mtk_wayland_protocols PROPERTIES LINKER_LANGUAGE C COMPILE_OPTIONS "-w")
target_include_directories(mtk_wayland_protocols SYSTEM PUBLIC ${MTK_WAYLAND_GENERATED})
target_link_libraries(mtk_wayland_protocols PUBLIC PkgConfig::MTK_WAYLAND)
# sway's tree is read through its IPC socket with Qt's local sockets.
target_sources(platform_mtk_live PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/WaylandBackground.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/SwayTree.cpp)
target_link_libraries(platform_mtk_live PRIVATE mtk_wayland_protocols Qt6::Network)
