varnet_benchmark(cli_bench DEPS varnet_storage Qt6::Core)
target_compile_definitions(cli_bench PRIVATE VARNET_BINARY="$<TARGET_FILE:varnet>"
    VARNET_INFO_FILE="${VARNET_INFO_FILE}")
add_dependencies(cli_bench varnet)
