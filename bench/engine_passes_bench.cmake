# The engine's passes over what scripts and mission files make, each at n and 10n.
skerrow_bench(engine_passes_bench SOURCES engine_passes_bench.cpp DEPENDS program_lib)
