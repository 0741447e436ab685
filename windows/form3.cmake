# The client list window.
target_sources(malvorin_windows PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Unit3.cpp)
