skerrow_bench(ossel_vm_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ossel_vm_bench.cpp DEPENDS ossel)
