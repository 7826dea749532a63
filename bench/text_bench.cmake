skerrow_bench(text_bench SOURCES text_bench.cpp DEPENDS text)
