skerrow_bench(config_bench SOURCES config_bench.cpp DEPENDS core)
