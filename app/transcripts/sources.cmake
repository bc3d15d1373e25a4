# Call transcripts: the capture of both sides of a call (monitor streams of the call's
# playback streams mixed into one, and the microphone), the locked feeds to each side's
# recognition engine, and the feature's controller, model, commands and managed settings.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_feed.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_audio_mixer.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_silence_watch.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_audio_capture.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_commands.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_controller_saves.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/managed_settings_store.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transcripts_install.cpp)
# The transcript card: its kind, its view model, the panel under the notch and its window.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_card_kind.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_card_view_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_line_list.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_panel_controller.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_window.cpp)
# The card's views, relative to app/: compiled in as qrc:/Orbly/App/transcripts/qml/<file>.
foreach(view CallTranscriptCardView CallTranscriptOfferView CallTranscriptExplainerView CallTranscriptConsentFacts
    CallTranscriptConsentSheet CallTranscriptLiveView CallTranscriptMessageView CardButton IconButton RedDot
    CallTranscriptEarGlyph CallTranscriptEarValue CallTranscriptCollapsedGlyph CallTranscriptPeekIcon
    CallTranscriptPeekDetail CallTranscriptTabView CallTranscriptSettingsSection)
  list(APPEND ORBLY_APP_QML_FILES transcripts/qml/${view}.qml)
endforeach()
# The store worker and the session recorder.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transcript_store_worker.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transcript_session_recorder.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transcript_session_recorder_saves.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transcript_save_failure.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/unsaved_transcripts.cpp)
# The summariser over its language-model seam, and the operations on saved transcripts.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_summarizer.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/saved_transcript_operations.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/microphone_permission_request.cpp)
# The ear and peek views' decisions and the area's QML types.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_activity_views.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transcripts_qml_types.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_tab_view_model.cpp)
# The settings window's call-transcript section.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_transcript_settings_model.cpp)
