# Input services: pointer monitor, global hot keys, key tap, drag pasteboard; the
# interfaces, their fakes and the X11 backends.
list(APPEND ORBLY_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/input_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/global_coordinates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_window_focus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_record_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pointer_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_pointer_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scroll_devices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smooth_scroll_phases.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_pointer_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/global_hot_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_global_hot_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_key_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_global_hot_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_event_tap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_key_event_tap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/held_modifier_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_key_event_tap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caps_lock_watcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_caps_lock_watcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drag_pasteboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_drag_pasteboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_drag_pasteboard.cpp
)

# The X libraries are linked into orbly_platform alone.
pkg_check_modules(ORBLY_X11_INPUT REQUIRED IMPORTED_TARGET GLOBAL
  xcb xcb-record xcb-xinput xcb-xfixes xcb-keysyms xcb-randr xcb-xkb)
list(APPEND ORBLY_PLATFORM_LIBS PkgConfig::ORBLY_X11_INPUT)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_color_sampler.cpp)
