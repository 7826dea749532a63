skerrow_fuzz(file_cache SOURCES file_cache.cpp DEPENDS app)
