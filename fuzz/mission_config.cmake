skerrow_fuzz(mission_config SOURCES mission_config.cpp DEPENDS game actors)
