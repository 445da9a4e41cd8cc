#pragma once
// How the scores follow a settings commit. Every score (page editor, line
// editor and the tape view's score panel, the note editor's strip) hears the
// program's settings changes, takes a new render context from its one place
// and is laid out again only when what laying out and painting read differs;
// printing and PDF output make their context when they start.
#include <memory>

class TRenderContext;
class TTapeSong;

// A new render context of the song from the program's store when it differs
// from the held one (none held counts as differing); nullptr when the score
// would come out the same. The scales a view sets on its context for
// proportional spacing are its own, not settings.
std::shared_ptr<TRenderContext> ChangedRenderContext(const TTapeSong &song, const TRenderContext *held);
