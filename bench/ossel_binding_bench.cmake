skerrow_bench(ossel_binding_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ossel_binding_bench.cpp DEPENDS ossel)
