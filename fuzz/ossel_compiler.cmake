skerrow_fuzz(ossel_compiler SOURCES ossel_compiler.cpp DEPENDS ossel)
