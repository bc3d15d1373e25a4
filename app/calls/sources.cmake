# The calendar: the calendar service on the platform's calendar store, the calendar tab's
# model and its views.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_fetch_queue.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_item_conversion.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_reminders.h)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_service.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_view_model.cpp)
list(APPEND ORBLY_APP_QML_FILES calls/qml/CalendarView.qml)
list(APPEND ORBLY_APP_QML_FILES calls/qml/NextEventCard.qml)
list(APPEND ORBLY_APP_QML_FILES calls/qml/CalendarEventRow.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/calls_install.cpp)
# Calls: the call detector (sound-server processes, the front app, the lock, a browser's page host).
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_detector.cpp)
# Call notes: the jar's controller, its commands, hot key, panel model and tabs.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_commands.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_hot_key.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_install.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_mode.h)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_panel.h)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_panel_control.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_panel_tabs.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_ui_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/teleprompter_controller.cpp)
# Call notes: the panel's editor and views.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_note_editor.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_palette.h)
list(APPEND ORBLY_APP_QML_FILES calls/qml/CallNoteEditor.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_notes_panel_view_model.cpp)
