skerrow_fuzz(mesh_record SOURCES mesh_record.cpp DEPENDS scene skerrow_headless)
