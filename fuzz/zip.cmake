velku_add_fuzzer(fuzz_zip_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_zip_read.cpp LIBS velku_zip)
velku_add_fuzzer(fuzz_inflate SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_inflate.cpp LIBS velku_zip)
