# Agent approvals and mail codes: the bridge listener for the mail app.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_listener.cpp)
