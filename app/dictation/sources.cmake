# Dictation: the audio path of every recognition run and the recognisers behind it.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_install.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/recognition_backend.h)
# The user's own engine: its path trust, its connection and the backend over it.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_engine_path_trust.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_engine_connection.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_engine_backend.cpp)
# The on-device recogniser on PocketSphinx and the factory every engine set-up goes through.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/pocket_sphinx_decoder.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/on_device_speech_backend.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/recognition_backend_factory.cpp)
# The audio path: input choice and ducking, the router, the capturing engine.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_router.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/capturing_dictation_engine.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_audio_devices.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_audio_feeding.h)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_ducking_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/microphone_authorization.cpp)
# The controller: trigger input, runs, the hot keys and the live state the views read.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_controller_runs.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_hot_key.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_live_state.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_permission_link.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_shortcut_recording.cpp)
# --- App context and text insertion ---
# Which app a run serves, and how its finished text gets there.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_context_capture.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_inserter.cpp)
# --- end of app context and text insertion ---
# --- The card under the notch and the ear and peek views ---
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_card_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_card_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_live_text_fit.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_live_text_item.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_activity_views.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_qml_types.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/dictation/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationCardView.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationLiveTextBody.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationConfirmBody.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationCardCapsule.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationEarGlyph.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationRecordingDot.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationEarValue.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationCollapsedGlyph.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationPeekIcon.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationPeekDetail.qml)
# --- end of the card and the ear and peek views ---
# --- Delivery of the final text, voice notes and the palette and link commands ---
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_note_router.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/final_text_delivery.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_commands.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_refiner_factory.cpp)
# --- end of delivery ---
# The area's library is made once this list is read, so the link waits until then.
pkg_check_modules(ORBLY_POCKETSPHINX REQUIRED pocketsphinx)
# Debian's pocketsphinx.pc names /usr/include/sphinxbase, which no package provides (its
# headers are under the multiarch folder), so an imported target refuses it: keep the
# folders that exist.
set(orbly_pocketsphinx_includes)
foreach(dir ${ORBLY_POCKETSPHINX_INCLUDE_DIRS})
  if(IS_DIRECTORY ${dir})
    list(APPEND orbly_pocketsphinx_includes ${dir})
  endif()
endforeach()
add_library(orbly_pocketsphinx INTERFACE)
target_include_directories(orbly_pocketsphinx SYSTEM INTERFACE ${orbly_pocketsphinx_includes})
target_link_libraries(orbly_pocketsphinx INTERFACE ${ORBLY_POCKETSPHINX_LINK_LIBRARIES})
# The decoder on the library is the recogniser's module, opened on its first run.
orbly_add_module(orbly-speech SOURCES ${CMAKE_CURRENT_LIST_DIR}/pocket_sphinx_module.cpp LIBS orbly_pocketsphinx)
cmake_language(DEFER CALL add_dependencies orbly_dictation orbly-speech)
# --- The dictation library: its store, Insert Again, its windows and their views ---
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_library.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_insert_again.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_library_windows.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_library_host.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_history_view_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictionary_entry_sheet_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_library_texts.cpp)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationHistoryView.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationHistoryRow.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictionaryRow.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictionaryEntrySheet.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/PersonalDictionaryView.qml)
# --- end of the dictation library ---
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_texts.h)
# --- The set-up window and the settings window's Dictation section ---
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_setup_flow.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_setup_window.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_settings_section.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_settings_install.cpp)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationSetupView.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationSettingsSection.qml)
# --- end of the set-up window and the settings section ---
# --- The personal dictionary editor and the per-app rules editor ---
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_app_rule_options.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_app_rules_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_installed_app_scan.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_add_app_rule_sheet.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_app_rules_section_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictionary_editor_model.cpp)
# --- end of the editors ---
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationRulePicker.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationAppRuleIcon.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationAppRuleRow.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationAddAppRuleSheet.qml)
list(APPEND ORBLY_APP_QML_FILES dictation/qml/DictationAppRulesSection.qml)
