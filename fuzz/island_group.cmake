skerrow_fuzz(island_group SOURCES island_group.cpp DEPENDS app)
