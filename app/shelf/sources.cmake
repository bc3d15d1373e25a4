# The shelf: its store (items, selection, pruning, drop intake), the thumbnailer and the
# helpers that open, reveal and copy shelf files.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_store.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_intake.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_install.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_file_helpers.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/thumbnailer.cpp)
# The action engine: jobs, messages, pins, transfers with undo, the Convert menu and the
# conversions' dispatcher with zip and unzip.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_cancel_token.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_file_moves.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_conversion.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_archive.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_action_runner.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_transfers.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_menus.cpp)
# The conversions behind the dispatcher: pictures (Qt image I/O, libheif for HEIC), PDF
# documents (Qt's PDF writer, poppler) and media.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_image_conversions.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_media_export.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_app_converters.cpp)
# The shelf's formats on system libraries (zip, PDF, HEIC, media probes) are a module of
# their own, opened when an item first needs them.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_formats.cpp)
pkg_check_modules(LIBAVFORMAT REQUIRED IMPORTED_TARGET libavformat)
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(POPPLER_QT6 REQUIRED IMPORTED_TARGET poppler-qt6)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
orbly_add_module(orbly-shelf-formats SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_formats_module.cpp
  ${PROJECT_SOURCE_DIR}/kit/foundation/text.cpp
  LIBS Qt6::Gui PkgConfig::LIBAVFORMAT PkgConfig::LIBHEIF PkgConfig::POPPLER_QT6 PkgConfig::LIBARCHIVE PkgConfig::UTF8PROC)
cmake_language(DEFER CALL add_dependencies orbly_shelf orbly-shelf-formats)
# What a surface of pebbles does with the pointer and the keys, its pebbles' pointer item,
# the key catcher and the preview window.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_interaction.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_interaction_keys.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_quick_look.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_preview_panel.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pebble_mouse_area.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_key_catcher.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_surfaces.cpp)
# The Shelf tab's views and their models: the tab, the quick-actions column, the pebbles'
# and wells' looks, and the Shelf section of the settings.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_view_rules.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_items_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_tab_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_action_column_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_settings_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_look.h)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pebble_thumbnail.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/shelf/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES shelf/qml/ShelfView.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/PebbleView.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/PebbleJobOverlay.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/ShelfJobRow.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/ShelfActionColumn.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/ShelfActionTile.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/ShelfLabel.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/RippleView.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/ShelfProgressBar.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/ShelfSpinner.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/DropWellsView.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/DropWell.qml)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/ShelfSettingsSection.qml)
# The basket: the drop zone a shaken file drag brings beside the pointer.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/basket_placement.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/basket_card_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/basket_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/basket_install.cpp)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/BasketView.qml)
# New screenshots in the screenshot folder staged onto the shelf, and the peek that announces them.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_folder_watch.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_stager.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_peek_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_peek_pebble.cpp)
list(APPEND ORBLY_APP_QML_FILES shelf/qml/ScreenshotPeekView.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_install.cpp)
