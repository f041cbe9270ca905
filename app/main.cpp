/*
 * Hands the arguments to rp::cli::run and returns its result as exit code.
 */
#include "app/cli.h"

int main(int argc, char** argv) {
    return rp::cli::run(argc, argv);
}
