skerrow_fuzz(level_setup SOURCES level_setup.cpp DEPENDS game actors)
