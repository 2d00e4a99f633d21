varnet_benchmark(wayland_panel_bench DEPS Qt6::Gui varnet_bench_app)
# The benchmark runs `varnet toggle` itself, as a key binding would.
target_compile_definitions(wayland_panel_bench PRIVATE VARNET_BINARY="$<TARGET_FILE:varnet>")
