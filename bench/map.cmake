add_executable(bench_map ${CMAKE_CURRENT_LIST_DIR}/bench_map.cpp)
target_link_libraries(bench_map PRIVATE velku_map benchmark::benchmark)
# The archive of a map with its documents (it needs the map's reader).
add_executable(bench_zip_archive ${CMAKE_CURRENT_LIST_DIR}/bench_zip_archive.cpp)
target_link_libraries(bench_zip_archive PRIVATE velku_map benchmark::benchmark)
