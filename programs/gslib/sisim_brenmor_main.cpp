/*
 * Starts the gslib runner's SiSimPartner program with the command-line arguments.
 */
#include "programs/gslib/GsLibProgram.h"

int main(int argc, char** argv) { return gslib::runProgram(gslib::Program::SiSimPartner, argc, argv); }
