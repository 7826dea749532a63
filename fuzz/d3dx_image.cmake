skerrow_fuzz(d3dx_image SOURCES d3dx_image.cpp DEPENDS render skerrow_headless)
