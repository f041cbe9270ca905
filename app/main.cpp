/*
 * Hands the arguments to rp::run, whose result becomes the exit code.
 */
#include "app/program.h"

int main(int argc, char** argv) {
    return rp::run(argc, argv);
}
