varnet_benchmark(storage_bench DEPS varnet_storage Qt6::Gui)
# Real encoded images come from the storage tests' image helpers.
target_sources(storage_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/storage/test_images.cpp)
target_include_directories(storage_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
