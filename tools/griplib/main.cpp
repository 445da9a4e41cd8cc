// griplib <table> <output.glb> [--list]: writes a grip library from its
// table; --list prints every grip. Fails on any grip that does not sound
// the chord it is named for.
#include "gripbuilder.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: griplib <table> <output.glb> [--list]\n");
        return 2;
    }
    try {
        const TGripTable table = ReadGripTable(argv[1]);
        std::vector<std::string> problems;
        const auto grips = BuildGrips(table, problems);
        for (const std::string &p : problems)
            std::fprintf(stderr, "%s\n", p.c_str());
        if (argc > 3 && std::string(argv[3]) == "--list")
            for (const auto &g : grips) {
                std::printf("%-10s root %2d family %2d frame %c fret %3d :", g->Name.c_str(), g->Root, g->Family,
                            g->FrameKind, g->Fret);
                for (unsigned char c : g->Entries())
                    std::printf(" %d", c);
                std::printf("\n");
            }
        if (!problems.empty())
            return 1;
        WriteGripLibraryFile(argv[2], grips);
        std::printf("%s: %zu grips\n", argv[2], grips.size());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "griplib: %s\n", e.what());
        return 1;
    }
    return 0;
}
