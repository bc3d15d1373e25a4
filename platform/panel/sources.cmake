list(APPEND ORBLY_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/panel_window_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_panel_window_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_selection_owner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/focus_return.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stacking_guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene_graph_choice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_window_background.cpp
)
pkg_check_modules(XCB_SHAPE REQUIRED IMPORTED_TARGET xcb xcb-shape)
list(APPEND ORBLY_PLATFORM_LIBS PkgConfig::XCB_SHAPE)
