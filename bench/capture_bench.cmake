varnet_benchmark(capture_bench DEPS Qt6::Gui)
target_compile_definitions(capture_bench PRIVATE VARNET_BINARY="$<TARGET_FILE:varnet>"
    VARNET_INFO_FILE="${VARNET_INFO_FILE}")
add_dependencies(capture_bench varnet)
