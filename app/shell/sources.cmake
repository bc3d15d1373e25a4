# The app's info table: version, rights notice and the update feed and key come from the
# build only. A release passes its real key; the default is a placeholder that leaves
# updates off.
set(ORBLY_SHORT_VERSION "${PROJECT_VERSION}" CACHE STRING "The app's display version")
set(ORBLY_BUILD_VERSION "${PROJECT_VERSION}" CACHE STRING "The app's build version, compared with the update feed's")
# The project's own rights notice, the same in every build (a plain variable: it wins over
# the empty value that older build trees keep in their cache).
set(ORBLY_COPYRIGHT "Copyright © 2026 the Orbly authors")
set(ORBLY_WEBSITE "" CACHE STRING "The project's website (https://…/): Help's links and the update feed; empty: none")
if(ORBLY_WEBSITE AND NOT ORBLY_WEBSITE MATCHES "^https://[^/?#]+")
  message(FATAL_ERROR "ORBLY_WEBSITE must be an https URL with a host, not ${ORBLY_WEBSITE}")
endif()
set(ORBLY_UPDATE_FEED_URL "" CACHE STRING "The update feed; empty: <ORBLY_WEBSITE>/updates/orbly/appcast.xml, none without a website")
set(ORBLY_UPDATE_PUBLIC_KEY "SET_AT_CONFIGURE_TIME" CACHE STRING "Base64 Ed25519 key that signs the update feed")
configure_file(${CMAKE_CURRENT_LIST_DIR}/app_info.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/generated/app_info.cpp @ONLY)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/generated/app_info.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_update_storage.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_updates.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_links.cpp)
# One file per line, so that parallel changes merge cleanly.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_bar_item.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_extension_registry.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/unix_signal_watcher.cpp)
list(APPEND ORBLY_APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app_delegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture_shield.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controller_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_bar_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/released_view_sweep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_view_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unix_signal_watcher.cpp
)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/<area>/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES
  shell/qml/NotchRootView.qml
  shell/qml/MorphValue.qml
  shell/qml/NotchContentSlot.qml
  shell/qml/GlassWell.qml
  shell/qml/NotchButton.qml
  shell/qml/StaggerIn.qml
  shell/qml/ParallaxTilt.qml
  shell/qml/NoteTextEditor.qml
)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/morph_shape.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/morph_shape_item.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notch_controller_observers.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notch_controller_pointer.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notch_look.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notch_root_layout.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notch_services.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/double_control_monitor.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/feature_bus.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/feature_hub.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/hot_key_center.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_tap_lease.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/modifier_key_tap.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notch_controller_actions.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notch_controller_features.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notch_overlay.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/early_key_hold.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_keyboard.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shortcuts_actions.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shortcuts_dbus.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/surface_shaper.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_frame_autosave.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_first_frame.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/activity_hit_zones.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/reveal_in_file_manager.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notch_controller_placement.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/checklist_text_editor.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/checklist_text_editor_task_lines.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_text_form.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_block_styler.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/checklist_accessible.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessible_element.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_paster.cpp)
