# Editing the agents' settings files: Qt Core, not linked by orbly-hook.
list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/claude_settings_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codex_config_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hook_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hook_install_manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_diff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/span_json.cpp
)
