# Extras: the card under the notch, the colour picker and the clipboard operations the
# tools share.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_card.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_card_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_overlay.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_pasteboard.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_color_picker.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_stats_sampler.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_stats_card.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_translation.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/extras/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES extras/qml/ExtrasCardView.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/ColorCardView.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/CardHeader.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/CopyChip.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/CompactLabel.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/StatsCardView.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/StatsRow.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/Meter.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/Sparkline.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/TranslationCardView.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_install.cpp)
# The text's language: libexttextcat. The area's library is made once this list is read, so
# the link waits until then.
pkg_check_modules(EXTTEXTCAT REQUIRED IMPORTED_TARGET libexttextcat)
cmake_language(DEFER CALL target_link_libraries orbly_extras PRIVATE PkgConfig::EXTTEXTCAT)
