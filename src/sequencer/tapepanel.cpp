/*
 * Keeps one process-wide map from panel number to panel factory.
 */
#include "sequencer/tapepanel.h"

#include <map>

TTapePanel::~TTapePanel() = default;

namespace {

std::map<uint8_t, TTapePanelFactory> &Factories()
{
    static std::map<uint8_t, TTapePanelFactory> factories;
    return factories;
}

}  // namespace

void RegisterTapePanel(uint8_t number, TTapePanelFactory factory)
{
    if (factory)
        Factories()[number] = std::move(factory);
    else
        Factories().erase(number);
}

const TTapePanelFactory *TapePanelFactory(uint8_t number)
{
    const auto it = Factories().find(number);
    // The pointer stays valid until the number is unregistered; registering other panels does not
    // move it.
    return it == Factories().end() ? nullptr : &it->second;
}
