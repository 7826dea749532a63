skerrow_fuzz(shader_cache SOURCES shader_cache.cpp DEPENDS render skerrow_headless)
