skerrow_fuzz(light_record SOURCES light_record.cpp DEPENDS scene)
