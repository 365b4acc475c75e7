/*
 * Passes the command line to ProgramMain and exits with its result.
 */
#include "ui/program.h"

int main(int argc, char** argv) {
    return ledgerix::ProgramMain(argc, argv);
}
