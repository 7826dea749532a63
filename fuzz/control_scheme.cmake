skerrow_fuzz(control_scheme SOURCES control_scheme.cpp DEPENDS input)
