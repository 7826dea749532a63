skerrow_fuzz(text_xml SOURCES text_xml.cpp DEPENDS text)
