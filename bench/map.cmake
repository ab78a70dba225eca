add_executable(bench_map ${CMAKE_CURRENT_LIST_DIR}/bench_map.cpp)
target_link_libraries(bench_map PRIVATE velku_map benchmark::benchmark)
