# The client list window, its grid model and its name box.
target_sources(malvorin_windows PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Unit3.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/Unit3.h
                                        ${CMAKE_CURRENT_LIST_DIR}/ClientGridModel.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/ClientGridModel.h
                                        ${CMAKE_CURRENT_LIST_DIR}/NameComboBox.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/NameComboBox.h
                                        ${CMAKE_CURRENT_LIST_DIR}/BusyCursor.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/BusyCursor.h)
