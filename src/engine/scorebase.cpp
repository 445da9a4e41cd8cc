/*
 * Wires the engine's parts together and keeps one paint style for nested painters. The first scope
 * builds and installs it; inner scopes only count depth.
 */
#include "engine/scorebase.h"

#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/recordingcanvas.h"

// Filler receives Builder, which must therefore stay declared before it.
TScoreBase::TScoreBase() : Builder(*this), Filler(*this, Builder), NoteLayout(*this), LineStarts(*this) {}

TScoreBase::~TScoreBase() = default;

void TScoreBase::AfterPaintElement(TWoxObject *element, int32_t value, int32_t a, int32_t b, int32_t kind,
                                   const TElementGeometry &geometry, int32_t c, int32_t d)
{
    if (observer_)
        observer_->AfterPaintElement(element, value, a, b, kind, geometry, c, d);
}

void TScoreBase::ResetStaffState()
{
    Builder.ResetStaffState();
    LineStarts.Restart();
}

TScoreBase::TPaintScope::TPaintScope(TScoreBase &engine, TWOX_Canvas &canvas) : engine_(engine)
{
    if (engine_.paintDepth_++ > 0)
        return;
    const TPrintSectionData *section = engine_.Score ? engine_.Score->PrintSection.get() : nullptr;
    // The style is stored before it is installed below, and inner scopes reuse it even if Zoom
    // changes meanwhile.
    engine_.paintStyle_ = engine_.RenderContext().Style(canvas.PixelsPerInch(), engine_.Zoom, section);
    engine_.paintColors_ = engine_.Colors;
    installed_.emplace(engine_.paintStyle_);
}

TScoreBase::TPaintScope::~TPaintScope()
{
    --engine_.paintDepth_;
}
