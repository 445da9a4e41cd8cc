/*
 * The constructor and destructor are defined here because the types owned by the unique_ptr
 * members are complete here.
 */
#include "settings/options/optionspage.h"

#include "foundation/configfile.h"
#include "notation/helplines.h"
#include "notation/notemap.h"
#include "song/document/hotkeys.h"

TOptionsWork::TOptionsWork() = default;
TOptionsWork::~TOptionsWork() = default;
