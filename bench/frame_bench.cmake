# Whole frames of the program on the sample data; its own main (the program starts once for all runs).
skerrow_bench(frame_bench SOURCES frame_bench.cpp CountingAllocator.cpp DEPENDS program_lib)
target_compile_definitions(frame_bench PRIVATE SKERROW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# Names in the allocation traces.
target_link_options(frame_bench PRIVATE -rdynamic)
