// zpk_convert: one sprite sheet into one ZPK entry of a BLO archive, behind the lint gate.

#include <iostream>
#include <string>
#include <vector>

#include "tools/zpk_convert/pipeline.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return morvask::tools::zpk_convert::converter_main(args, std::cout, std::cerr);
}
