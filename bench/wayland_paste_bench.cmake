varnet_benchmark(wayland_paste_bench DEPS Qt6::Gui Qt6::DBus varnet_bench_app varnet_storage
    varnet_platform_wayland)
target_compile_definitions(wayland_paste_bench PRIVATE
    VARNET_BINARY="$<TARGET_FILE:varnet>" WAYLAND_WINDOW="$<TARGET_FILE:wayland_window>")
add_dependencies(wayland_paste_bench varnet wayland_window)
