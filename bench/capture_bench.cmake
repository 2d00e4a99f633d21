varnet_benchmark(capture_bench DEPS Qt6::Gui varnet_bench_app)
