# Registration window and shell tests, on real widgets with the program's application object.
find_package(Qt6 6.4 REQUIRED COMPONENTS Test)

add_executable(form1_tests
    ${CMAKE_CURRENT_LIST_DIR}/shell_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_phone_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_dialogs_test.cpp)
target_link_libraries(form1_tests PRIVATE malvorin_shell Qt6::Test GTest::gtest)
malvorin_warnings(form1_tests)
gtest_discover_tests(form1_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

add_executable(shell_tests
    ${CMAKE_CURRENT_LIST_DIR}/shell_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_program_test.cpp)
target_link_libraries(shell_tests PRIVATE malvorin_shell Qt6::Test GTest::gtest)
malvorin_warnings(shell_tests)
gtest_discover_tests(shell_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
