# The client list window: real widgets on Qt's offscreen platform, inside the program's
# application object, over data files made in a temporary folder.
find_package(Qt6 REQUIRED COMPONENTS Test)

add_executable(form3_tests
    ${CMAKE_CURRENT_LIST_DIR}/form3_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form3_support.h
    ${CMAKE_CURRENT_LIST_DIR}/form3_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form3_names_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form3_model_test.cpp)
target_link_libraries(form3_tests PRIVATE malvorin_shell malvorin_windows Qt6::Test GTest::gtest)
malvorin_warnings(form3_tests)
gtest_discover_tests(form3_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# One walk through the program with both real windows.
add_executable(road_tests
    ${CMAKE_CURRENT_LIST_DIR}/form3_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/road_test.cpp)
target_link_libraries(road_tests PRIVATE malvorin_shell malvorin_windows Qt6::Test GTest::gtest)
malvorin_warnings(road_tests)
gtest_discover_tests(road_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
