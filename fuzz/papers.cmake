velku_add_fuzzer(fuzz_doc_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_doc_text.cpp LIBS velku_papers)
