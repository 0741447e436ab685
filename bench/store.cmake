# store benchmarks: run by hand (build/bench/store_bench), never by ctest.
add_executable(store_bench ${CMAKE_CURRENT_SOURCE_DIR}/store_bench.cpp)
target_link_libraries(store_bench PRIVATE malvorin_store benchmark::benchmark)
malvorin_warnings(store_bench)
