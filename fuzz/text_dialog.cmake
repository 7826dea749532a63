skerrow_fuzz(text_dialog SOURCES text_dialog.cpp DEPENDS text)
