skerrow_fuzz(cook_file SOURCES cook_file.cpp DEPENDS render skerrow_headless)
