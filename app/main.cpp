#include "shell/main/runprogram.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv);
}
