skerrow_fuzz(polygon_decompose SOURCES polygon_decompose.cpp DEPENDS scene)
