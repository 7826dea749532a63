skerrow_fuzz(material_record SOURCES material_record.cpp DEPENDS render)
