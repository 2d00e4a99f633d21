varnet_benchmark(storage_bench DEPS varnet_storage Qt6::Gui)
