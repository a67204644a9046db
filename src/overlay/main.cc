/*
 * Hands the command line to main_with and returns its status.
 */
#include "overlay/run.h"

int main(int argc, char** argv) { return pellora::overlay::main_with(argc, argv); }
