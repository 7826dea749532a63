skerrow_bench(particles_bench SOURCES particles_bench.cpp DEPENDS particles)
