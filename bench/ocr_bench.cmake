varnet_benchmark(ocr_bench DEPS varnet_ocr varnet_platform_x11 Qt6::Gui)
target_sources(ocr_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/ocr/text_image.cpp)
target_include_directories(ocr_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
