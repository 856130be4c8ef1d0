/*
 * Hands the command line to RunCratefall, whose result becomes the exit status.
 */
#include "app/CommandLine.hpp"

int main(int argc, char** argv) {
    return app::RunCratefall(argc, argv);
}
