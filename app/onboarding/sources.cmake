# The welcome window: the app's texts and permission rows in CorvanaUI's welcome view.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding_content.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_onboarding.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding_install.cpp)
# The first-use tour of the notch.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/coach_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/coach_card_model.cpp)
# Its views sit with the settings' views (relative to app/): the Shelf tab's content and the
# drop card, compiled in as qrc:/Orbly/App/settings/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES settings/qml/ShelfOrCoach.qml)
list(APPEND ORBLY_APP_QML_FILES settings/qml/CoachDropCard.qml)
