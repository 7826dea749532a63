skerrow_fuzz(island_index SOURCES island_index.cpp DEPENDS app)
