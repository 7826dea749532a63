skerrow_fuzz(app_config SOURCES app_config.cpp DEPENDS app)
