/*
 * Holds the current player in one pointer that nested scopes swap and put back.
 */
#include "editing/noteplayer.h"

namespace {

TNotePlayer *installedPlayer = nullptr;   // GUI thread only

} // namespace

TNotePlayer *NotePlayer()
{
    return installedPlayer;
}

TNotePlayerScope::TNotePlayerScope(TNotePlayer &player) : before_(installedPlayer)
{
    installedPlayer = &player;
}

TNotePlayerScope::~TNotePlayerScope()
{
    // Correct only when scopes end in reverse order.
    installedPlayer = before_;
}
