skerrow_bench(terrain_bench SOURCES terrain_bench.cpp CountingAllocator.cpp DEPENDS render skerrow_writers)
