skerrow_fuzz(config_reader SOURCES config_reader.cpp DEPENDS core)
