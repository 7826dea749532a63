# The whole game on the benchmark mission; its own main and no benchmark library, so that the test build
# makes it too and runs it for a few frames (no test asserts a time). Both builds may include this.
if(NOT TARGET game_bench)
  add_executable(game_bench ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp)
  target_compile_options(game_bench PRIVATE ${SKERROW_WARNINGS})
  target_link_libraries(game_bench PRIVATE program_lib)
  target_compile_definitions(game_bench PRIVATE SKERROW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # A folder of its own, where the run links the sample data in.
  set_target_properties(game_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(SKERROW_TESTS)
    add_test(NAME game_bench_runs COMMAND game_bench 5)
    set_tests_properties(game_bench_runs PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1" LABELS program)
  endif()
endif()
if(TARGET bench_all)
  add_dependencies(bench_all game_bench)
endif()
