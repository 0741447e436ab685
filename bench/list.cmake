# The client list at a million clients: loading, drawing a screenful, name look-up.
# Not run by ctest: build and run list_bench by hand.
add_executable(list_bench ${CMAKE_CURRENT_LIST_DIR}/list_bench.cpp)
target_link_libraries(list_bench PRIVATE malvorin_windows benchmark::benchmark)
malvorin_warnings(list_bench)
