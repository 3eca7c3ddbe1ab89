// SPDX-License-Identifier: GPL-3.0-or-later
#include "rartool/depak.h"

#include <clocale>
#include <iostream>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    return depak::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cin);
}
