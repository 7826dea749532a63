skerrow_fuzz(zlm_scene SOURCES zlm_scene.cpp DEPENDS scene)
