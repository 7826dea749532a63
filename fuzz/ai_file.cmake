skerrow_fuzz(ai_file SOURCES ai_file.cpp DEPENDS actors)
