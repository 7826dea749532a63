skerrow_fuzz(shader_compiler SOURCES shader_compiler.cpp DEPENDS platform)
