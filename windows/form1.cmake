# The registration window, its phone and text fields, and the two message boxes.
target_sources(malvorin_windows PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/FocusedButton.h
                                        ${CMAKE_CURRENT_LIST_DIR}/PhoneEdit.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/AnsiValidator.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/MessageBoxes.cpp)
