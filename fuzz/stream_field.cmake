skerrow_fuzz(stream_field SOURCES stream_field.cpp DEPENDS actors)
target_include_directories(stream_field PRIVATE ${PROJECT_SOURCE_DIR}/tests)
