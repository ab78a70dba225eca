/*
 * Program entry: hands the arguments to appMain and returns its exit status.
 */
#include "app/modes.h"

int main(int argc, char** argv) { return velku::appMain(argc, argv); }
