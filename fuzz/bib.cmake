velku_add_fuzzer(fuzz_bibtex SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bibtex.cpp LIBS velku_papers)
