skerrow_fuzz(input_replay SOURCES input_replay.cpp DEPENDS platform)
