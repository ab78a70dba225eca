velku_add_fuzzer(fuzz_map_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_map_parse.cpp LIBS velku_map)
velku_add_fuzzer(fuzz_outline_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_outline_import.cpp LIBS velku_map)
