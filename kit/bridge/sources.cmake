list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/secure_wipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secret_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bridge_protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bridge_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bridge_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bridge_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bridge_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_code_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_code_board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_code_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mail_code_preferences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/code_clipboard_clear.cpp
)

# The mail app's bundle identifier, which the bridge's peer check names.
set(ORBLY_PARCELLE_BUNDLE_ID "app.corvana.parcelle" CACHE STRING "Bundle identifier of the mail app on the bridge")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/bridge_protocol.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "ORBLY_PARCELLE_BUNDLE_ID=\"${ORBLY_PARCELLE_BUNDLE_ID}\"")
