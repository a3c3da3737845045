/*
 * Hands the process arguments to Pagrel::ProgramMain and returns its exit code.
 */
#include "converter/Program.h"

int main(int argc, char** argv) { return Pagrel::ProgramMain(argc, argv); }
