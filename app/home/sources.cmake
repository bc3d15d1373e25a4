# Panel home and now playing: the now-playing service, its providers and monitor, the
# artwork it shows and the lyrics service.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_now_playing_service.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/now_playing_activity_monitor.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/now_playing_artwork.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpris_player_provider.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/lyrics_service.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/now_playing_provider.h)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/background_queue.h)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/now_playing_setup.cpp)
# The now-playing card of the home tab: its decisions, the scrub bar, the lyric lines,
# the view model, its accessibility actions and its views.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/now_playing_card.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/scrub_bar.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/lyrics_lines.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/now_playing_card_model.cpp)
# Views, relative to app/: compiled in as qrc:/Orbly/App/home/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES home/qml/NowPlayingCard.qml)
list(APPEND ORBLY_APP_QML_FILES home/qml/ScrubBar.qml)
list(APPEND ORBLY_APP_QML_FILES home/qml/LyricsLines.qml)
list(APPEND ORBLY_APP_QML_FILES home/qml/CardList.qml)
list(APPEND ORBLY_APP_QML_FILES home/qml/SourceBadge.qml)
list(APPEND ORBLY_APP_QML_FILES home/qml/OutputButton.qml)
list(APPEND ORBLY_APP_QML_FILES home/qml/Glint.qml)
list(APPEND ORBLY_APP_QML_FILES home/qml/LiveWaveBars.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/now_playing_card_item.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_remote_adapter_provider.cpp)
