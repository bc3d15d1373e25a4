# Agent approvals: the agent socket's service, the overlay under the notch
# and its views.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agent_activity_service.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agent_hooks_installer.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agent_overlay_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agent_overlay_view_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agents_settings_model.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/agents/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES agents/qml/AgentOverlayView.qml)
list(APPEND ORBLY_APP_QML_FILES agents/qml/AgentCardBackground.qml)
list(APPEND ORBLY_APP_QML_FILES agents/qml/AgentButton.qml)
list(APPEND ORBLY_APP_QML_FILES agents/qml/ApprovalCard.qml)
list(APPEND ORBLY_APP_QML_FILES agents/qml/PeekRow.qml)
list(APPEND ORBLY_APP_QML_FILES agents/qml/WorkingChip.qml)
list(APPEND ORBLY_APP_QML_FILES agents/qml/AgentsSettingsSection.qml)
list(APPEND ORBLY_APP_QML_FILES agents/qml/AgentHookRow.qml)
list(APPEND ORBLY_APP_QML_FILES agents/qml/AgentHookPlanSheet.qml)
list(APPEND ORBLY_APP_QML_FILES agents/qml/DiffView.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/agents_install.cpp)
