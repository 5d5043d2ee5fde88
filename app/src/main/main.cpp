/*
 * Hands the process arguments to `run` and exits with its status.
 */
#include "main/run.h"

int main(int argc, char** argv) { return lumra::main::run(argc, argv); }
