#pragma once

namespace varnet::bench {

// Where a benchmark program's Qt application draws.
enum class Display {
    none,       // a core application, no windows
    offscreen,  // a GUI application without a display
    virtualX11, // a GUI application on a fresh Xvfb display with openbox, started here
};

// Creates the application, runs the benchmarks named on the command line and returns the
// program's exit status.
int run(int argc, char** argv, Display display);

} // namespace varnet::bench
