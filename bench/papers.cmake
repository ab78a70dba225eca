add_executable(bench_papers ${CMAKE_CURRENT_LIST_DIR}/bench_papers.cpp)
target_link_libraries(bench_papers PRIVATE velku_papers velku_test_support benchmark::benchmark)
