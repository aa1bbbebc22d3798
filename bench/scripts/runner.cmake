add_executable(bench_runner
    ${CMAKE_CURRENT_LIST_DIR}/bench_runner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_runner_script.cpp)
target_link_libraries(bench_runner PRIVATE quenby_sqlscript)
target_include_directories(bench_runner PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(bench_all bench_runner)
