skerrow_fuzz(sound_banks SOURCES sound_banks.cpp DEPENDS platform)
