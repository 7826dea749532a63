skerrow_bench(sound_bench SOURCES sound_bench.cpp DEPENDS sound)
