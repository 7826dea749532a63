skerrow_fuzz(script_ops SOURCES script_ops.cpp DEPENDS game actors)
