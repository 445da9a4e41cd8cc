/*
 * Keeps one table, shared by all song windows, from view kind to the factory that makes the view,
 * and gives access to the page and split fields of a song's view state.
 */
#include "shell/song/songview.h"

#include "song/document/songviewstate.h"

#include <map>

namespace {

std::map<int, TSongViewFactory> &Factories()
{
    // Built on first use, so registrations made during static initialisation find it ready.
    static std::map<int, TSongViewFactory> factories;
    return factories;
}

} // namespace

TSongView::~TSongView() = default;

TSongViewFactory RegisterSongView(int kind, TSongViewFactory factory)
{
    TSongViewFactory previous;
    // Moved out before the entry is replaced or erased, so the caller can register it again later.
    if (const auto it = Factories().find(kind); it != Factories().end())
        previous = std::move(it->second);
    if (factory)
        Factories()[kind] = std::move(factory);
    else
        Factories().erase(kind);
    return previous;
}

std::unique_ptr<TSongView> CreateSongView(int kind, TSongForm &window, const TTapeSong &song)
{
    const auto it = Factories().find(kind);
    return it == Factories().end() ? nullptr : it->second(window, song);
}

bool SongViewRegistered(int kind)
{
    return Factories().count(kind) > 0;
}

bool PageViewFlag(const TSongViewState &state)
{
    return state.SwitchA;
}

bool SplitOpen(const TSongViewState &state)
{
    return state.SwitchB;
}

uint8_t SplitKind(const TSongViewState &state)
{
    return state.ModeB;
}

void SetSplit(TSongViewState &state, bool open, uint8_t kind)
{
    state.SwitchB = open;
    state.ModeB = kind;
}
