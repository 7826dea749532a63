skerrow_fuzz(gdps_file SOURCES gdps_file.cpp DEPENDS particles)
