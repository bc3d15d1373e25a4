# The hook path, linked by orbly-hook: standard C++ only.
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agent_event.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agent_hook_runner.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agent_wire.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/hook_payloads.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_socket.cpp)
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/secret_masker.cpp)

# The masker's expressions, compiled at build time and loaded by each hook run.
add_executable(orbly_masker_precompile ${CMAKE_CURRENT_LIST_DIR}/secret_masker_precompile.cpp)
target_include_directories(orbly_masker_precompile PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(orbly_masker_precompile PRIVATE PkgConfig::PCRE2)
set_target_properties(orbly_masker_precompile PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/secret_masker_precompiled.cpp
  COMMAND orbly_masker_precompile ${CMAKE_CURRENT_BINARY_DIR}/secret_masker_precompiled.cpp
  DEPENDS orbly_masker_precompile
  COMMENT "Compiling the secret masker's expressions")
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/secret_masker_precompiled.cpp)

# Standard C++ too, on the foundation's SerialQueue; only the app serves the socket.
list(APPEND ORBLY_KIT_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_socket_server.cpp)

# The agent board and the overlay layout: Qt Core.
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agent_board.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agent_overlay_layout.cpp)

# Editing the agents' settings files: Qt Core, not linked by orbly-hook.
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/claude_settings_editor.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/codex_config_editor.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/hook_edit.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/hook_install_manifest.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_diff.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/span_json.cpp)
