skerrow_fuzz(profile_save SOURCES profile_save.cpp DEPENDS app)
