#include "barnotesfixture.h"

#include <gtest/gtest.h>
#include <iostream>

using namespace barfixture;

TEST(Explore, Print)
{
    const char *cases[][2] = {
        {"1028", "0+1/2:60 1/2+1/2:62 1+1:64 2+2:65"},
        {"1028", "0+4:60"},
        {"1027", "0+3:60"},
        {"2054", ""},
        {"1028", "1/2+1:60"},
        {"1028", "1/2+2:60"},
        {"1027", "0+5/2:60 5/2+1/2:62"},
        {"1028", "5/4+1:60"},
        {"1028", "0+1/3:60 1/3+1/3:62 2/3+1/3:64"},
        {"1028", "0+1/2:60 0+1/2:64 1/2+1/2:67"},
        {"1028", "3+2:60 5+1:62"},
        {"1028", "31/8+1/8:60"},
    };
    for (auto &c : cases) {
        for (int q : {96, 100}) {
            TResolution r(q);
            std::cout << c[0] << " [" << c[1] << "] @" << q << "\n" << Build(uint16_t(std::stoi(c[0])), c[1], nullptr, TOptions{.Bars = 2}) << "\n";
        }
    }
}
