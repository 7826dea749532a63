skerrow_fuzz(package_reader SOURCES package_reader.cpp DEPENDS core)
