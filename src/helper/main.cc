/*
 * Passes the command line on and returns the resulting exit status.
 */
#include "helper/run.h"

int main(int argc, char** argv) { return pellora::helper::main_with(argc, argv); }
