skerrow_bench(filetable_bench SOURCES filetable_bench.cpp DEPENDS core)
