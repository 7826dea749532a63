skerrow_bench(d3d_device_bench SOURCES d3d_device_bench.cpp DEPENDS platform)
