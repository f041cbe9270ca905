#pragma once

namespace rp {

// The whole program: `receber-pedidos [OPTIONS] [COMMAND ARGS...]` as the
// command line reads it. Opens the support log, creates the application
// object each front end needs (none needs a display but the main window),
// runs the window or the command and returns the exit code.
int run(int argc, char** argv);

}  // namespace rp
