skerrow_bench(ossel_compile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ossel_compile_bench.cpp DEPENDS ossel)
