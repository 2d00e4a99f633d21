varnet_benchmark(panel_bench DEPS varnet_ui varnet_platform_x11 varnet_platform_headless Qt6::Widgets)
target_compile_definitions(panel_bench PRIVATE VARNET_BINARY="$<TARGET_FILE:varnet>")
add_dependencies(panel_bench varnet)
