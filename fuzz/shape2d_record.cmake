skerrow_fuzz(shape2d_record SOURCES shape2d_record.cpp DEPENDS actors)
