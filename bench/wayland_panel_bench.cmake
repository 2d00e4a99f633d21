varnet_benchmark(wayland_panel_bench DEPS Qt6::Gui varnet_bench_app)
