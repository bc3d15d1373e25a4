# Settings: the permission centre and the shared permission row.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/permission_center.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/permission_status.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/settings/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES settings/qml/PermissionStatusRow.qml)
