skerrow_fuzz(material_script SOURCES material_script.cpp DEPENDS render)
