#include "foundation/heapkeeping.h"
#include "scoreeditor/line/scorestrip.h"
#include "shell/main/runprogram.h"

int main(int argc, char **argv)
{
    KeepFreedHeap(ProgramKeptHeap);
    // The score editors plug their score strip into the note editor.
    TFixScoreEditor::Register();
    return RunProgram(argc, argv);
}
