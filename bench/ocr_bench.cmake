varnet_benchmark(ocr_bench DEPS varnet_ocr varnet_platform_linux Qt6::Gui)
target_sources(ocr_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/ocr/text_image.cpp)
target_include_directories(ocr_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
