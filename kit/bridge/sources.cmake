# One file per line, so that parallel changes merge cleanly.
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/secure_wipe.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/secret_string.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_protocol.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_error.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_message.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_codec.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_frame.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_card.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_board.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_text.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_preferences.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/code_clipboard_clear.cpp)

# The mail app's bundle identifier, which the bridge's peer check names.
set(ORBLY_PARCELLE_BUNDLE_ID "app.corvana.parcelle" CACHE STRING "Bundle identifier of the mail app on the bridge")
# The mail app's program, the only one the bridge admits on Linux: an absolute path to a
# file only its owner (root or the user) may write. Empty admits nobody.
set(ORBLY_PARCELLE_PROGRAM "" CACHE STRING "Absolute path of the mail app's program, the only peer the bridge admits")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/bridge_protocol.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "ORBLY_PARCELLE_BUNDLE_ID=\"${ORBLY_PARCELLE_BUNDLE_ID}\""
  "ORBLY_PARCELLE_PROGRAM=\"${ORBLY_PARCELLE_PROGRAM}\"")
