# Mail codes: the centre that shows the mail app's codes and sign-in links under the
# notch, its bridge and timers, the view model and the panel's views.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_listener.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_bridge.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_center.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_center_cards.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_center_panel.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_timers.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail_code_ui_model.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/mailcodes/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES mailcodes/qml/MailCodeOverlayView.qml)
list(APPEND ORBLY_APP_QML_FILES mailcodes/qml/MailCodeCardView.qml)
list(APPEND ORBLY_APP_QML_FILES mailcodes/qml/MailCodeChip.qml)
list(APPEND ORBLY_APP_QML_FILES mailcodes/qml/MailCodePairingCard.qml)
list(APPEND ORBLY_APP_QML_FILES mailcodes/qml/MailCodeRing.qml)
list(APPEND ORBLY_APP_QML_FILES mailcodes/qml/MailCodeGlass.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mailcodes_install.cpp)
