skerrow_fuzz(ani_file SOURCES ani_file.cpp DEPENDS scene)
