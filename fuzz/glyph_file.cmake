skerrow_fuzz(glyph_file SOURCES glyph_file.cpp DEPENDS render)
