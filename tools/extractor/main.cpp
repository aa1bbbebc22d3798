/*
 * Runs the extractor on the arguments after the program name.
 */
#include "tools/extractor/Extractor.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return extractor::run(args, std::cerr);
}
