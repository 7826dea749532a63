skerrow_fuzz(layout_file SOURCES layout_file.cpp DEPENDS input)
