# The registration window.
target_sources(malvorin_windows PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/MessageBoxes.cpp)
