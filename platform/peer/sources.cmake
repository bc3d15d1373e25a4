# The peer check of local sockets: interface, fake and the Linux backend (the peer's user
# and running executable).
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/peer_verifier.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/linux_peer_verifier.cpp)
