#include "document/markedlist.h"

#include "song/events/graficcounter.h"

#include <algorithm>
#include <set>

bool TMarkedNotenObj::GetFrameRect(TRect &rect) const
{
    if (!HasEvent)
        return false;
    rect = Frame;
    return true;
}

bool TMarkedSymbolObj::GetFrameRect(TRect &rect) const
{
    if (!Symbol)
        return false;
    rect = {Frame.Left, Frame.Top, Frame.Left + Frame.Right, Frame.Top + Frame.Bottom};
    return true;
}

bool TMarkedSymbolObj::PtInFrame(int32_t x, int32_t y) const
{
    return PointInSizedRect(Frame, x, y);
}

int TMarkedList::InsertMarked(std::unique_ptr<TMarkedObjBase> item)
{
    int index = Count();
    if (item->Kind != mkFreeObject) {
        for (int i = 0; i < Count(); ++i) {
            if (Marked(i)->Kind != mkFreeObject && Marked(i)->PositionKey > item->PositionKey) {
                index = i;
                break;
            }
        }
    }
    Insert(index, std::move(item));
    return index;
}

void TMarkedList::RemoveAt(int index)
{
    if (Focus == Marked(index))
        Focus = nullptr;
    DeleteItem(index);
}

void TMarkedList::UnmarkAll()
{
    ClearItems();
    FramePresent = false;
    FrameState = fsPlain;
    Focus = nullptr;
}

void TMarkedList::UnmarkKind(uint8_t kind)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Marked(i)->Kind == kind)
            RemoveAt(i);
}

void TMarkedList::UnmarkAllButKind(uint8_t kind)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Marked(i)->Kind != kind)
            RemoveAt(i);
}

void TMarkedList::UnmarkAt(int index)
{
    if (index >= 0 && index < Count())
        RemoveAt(index);
}

bool TMarkedList::ContainsKind(uint8_t kind) const
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == kind)
            return true;
    return false;
}

uint8_t TMarkedList::CommonKind() const
{
    if (Count() == 0)
        return 0;
    const uint8_t kind = Marked(0)->Kind;
    for (int i = 1; i < Count(); ++i)
        if (Marked(i)->Kind != kind)
            return 0;
    return kind;
}

namespace {

std::vector<const TMarkedNotenObj *> Notes(const TMarkedList &list)
{
    std::vector<const TMarkedNotenObj *> notes;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Marked(i)->Kind == mkNote)
            notes.push_back(static_cast<const TMarkedNotenObj *>(list.Marked(i)));
    return notes;
}

} // namespace

int TMarkedList::CountMarkedTracks() const
{
    std::set<int32_t> tracks;
    for (const auto *note : Notes(*this))
        if (note->Track >= 1 && note->Track <= 64)
            tracks.insert(note->Track);
    return int(tracks.size());
}

int32_t TMarkedList::NextMarkedTrack(int32_t after) const
{
    int32_t next = 65;
    for (const auto *note : Notes(*this))
        if (note->Track > after && note->Track < next)
            next = note->Track;
    return next == 65 ? -1 : next;
}

int TMarkedList::CountMarkedParts(int32_t track) const
{
    std::set<int32_t> parts;
    for (const auto *note : Notes(*this))
        if (note->Track == track && note->PartIndex >= 0 && note->PartIndex <= 100)
            parts.insert(note->PartIndex);
    return int(parts.size());
}

int32_t TMarkedList::NextMarkedPart(int32_t track, int32_t after) const
{
    int32_t next = 101;
    for (const auto *note : Notes(*this))
        if (note->Track == track && note->PartIndex > after && note->PartIndex < next)
            next = note->PartIndex;
    return next == 101 ? -1 : next;
}

int32_t TMarkedList::FirstItemGroup() const
{
    if (Count() == 0 || Marked(0)->GroupKey < 0)
        return 0;
    return Marked(0)->GroupKey;
}

std::vector<TMarkedObjBase *> TMarkedList::ItemsOfFirstGroup(uint8_t kind) const
{
    std::vector<TMarkedObjBase *> result;
    int first = 0;
    while (first < Count() && Marked(first)->Kind != kind)
        ++first;
    if (first == Count())
        return result;
    const int32_t group = Marked(first)->GroupKey;
    for (int i = Count() - 1; i >= 0; --i)
        if (Marked(i)->Kind == kind && Marked(i)->GroupKey == group)
            result.push_back(Marked(i));
    return result;
}

TMarkedObjBase *TMarkedList::ItemAt(int32_t x, int32_t y) const
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->PtInFrame(x, y))
            return Marked(i);
    return nullptr;
}

uint8_t TMarkedList::KindOfTypeCode(int32_t typeCode)
{
    switch (typeCode) {
    case 20: return mkChordText;
    case 21: return mkKaraoke;
    case 22: return mkLyric;
    case 25: return mkTrackSymbol;
    case 26: return mkMacroText;
    case 27: return mkTrackText;
    case 28: return mkScoreSymbol;
    case 29: return mkNote;
    default: return mkPartSymbol;
    }
}

void TMarkedList::UpdateFrame()
{
    FramePresent = false;
    FrameState = fsPlain;
    TRect rect;
    if (Count() == 1 && Marked(0)->GetFrameRect(rect)) {
        FrameRect = rect;
        FrameState = fsAllHandles;
        FramePresent = true;
    }
}

namespace {

bool IsSymbolKind(uint8_t kind)
{
    return kind == mkPartSymbol || kind == mkTrackSymbol || kind == mkScoreSymbol;
}

// Handles of a resizable symbol by its glyph code; 0 for a glyph without a frame.
uint16_t SymbolFrameState(const TGraficCharCounter &symbol)
{
    const int code = symbol.Char;
    const uint16_t horizontal = symbol.LengthT < 0 ? fsLeft : fsRight;
    const uint16_t vertical = symbol.Val2 < 0 ? fsTop : fsBottom;
    if (code >= 180 && code <= 185)
        return symbol.LengthT < 0 ? fsTop : fsBottom;
    if (code >= 189 && code <= 194)
        return horizontal;
    if (code >= 195 && code <= 209)
        return horizontal | vertical;
    if (code == 155 || code == 161 || code == 162 || (code >= 186 && code <= 188))
        return fsRight;
    return 0;
}

} // namespace

void TMarkedList::UpdateSymbolFrame()
{
    FramePresent = false;
    if (Count() != 1 || !IsSymbolKind(Marked(0)->Kind))
        return;
    const auto *item = static_cast<const TMarkedSymbolObj *>(Marked(0));
    if (!item->Symbol)
        return;
    const uint16_t state = SymbolFrameState(*item->Symbol);
    if (state == 0)
        return;
    FrameRect = {item->Frame.Left, item->Frame.Top, item->Frame.Left + item->Frame.Right,
                 item->Frame.Top + item->Frame.Bottom};
    GroupA = item->Group >= 0 ? 4 * item->Group + 4 : 0;
    GroupB = item->Group >= 0 ? 4 : 0;
    FramePresent = true;
    FrameState = state;
}

int TMarkedList::HitTestFrame(int32_t x, int32_t y, int32_t size) const
{
    const TRect &f = ScreenFrame;
    const int32_t h = size / 2;
    const int32_t my = f.Top + (f.Bottom - f.Top) / 2;
    const int32_t mx = f.Left + (f.Right - f.Left) / 2;
    const TRect left{f.Left - size, my - h, f.Left, my + h};
    const TRect right{f.Right, my - h, f.Right + size, my + h};
    const TRect top{mx - h, f.Top - size, mx + h, f.Top};
    const TRect bottom{mx - h, f.Bottom, mx + h, f.Bottom + size};
    if (FrameState & (fsAllHandles | fsCorners)) {
        const TRect corners[] = {{f.Left - size, f.Top - size, f.Left, f.Top},
                                 {f.Right, f.Top - size, f.Right + size, f.Top},
                                 {f.Right, f.Bottom, f.Right + size, f.Bottom + size},
                                 {f.Left - size, f.Bottom, f.Left, f.Bottom + size}};
        for (int i = 0; i < 4; ++i)
            if (PointInRect(corners[i], x, y))
                return i + 1;
        if (!(FrameState & fsAllHandles))
            return 0;
        const std::pair<int, TRect> middles[] = {{5, left}, {7, right}, {6, top}, {8, bottom}};
        for (const auto &[handle, rect] : middles)
            if (PointInRect(rect, x, y))
                return handle;
        return 0;
    }
    int hit = 0;   // a later hit replaces an earlier one
    if ((FrameState & (fsEdgeMiddles | fsLeftRight | fsLeft)) && PointInRect(left, x, y))
        hit = 5;
    if ((FrameState & (fsEdgeMiddles | fsLeftRight | fsRight)) && PointInRect(right, x, y))
        hit = 7;
    if ((FrameState & (fsEdgeMiddles | fsTopBottom | fsTop)) && PointInRect(top, x, y))
        hit = 6;
    if ((FrameState & (fsEdgeMiddles | fsTopBottom | fsBottom)) && PointInRect(bottom, x, y))
        hit = 8;
    return hit;
}

int TMarkedList::HitTestHandles(int32_t x, int32_t y, bool reduce, int32_t size)
{
    if (FramePresent)
        return HitTestFrame(x, y, size);
    const int32_t h = size / 2;
    for (int i = 0; i < Count(); ++i) {
        if (Marked(i)->Kind != mkNote)
            continue;
        const auto *note = static_cast<const TMarkedNotenObj *>(Marked(i));
        for (int p = 0; p < 8; ++p) {
            const TControlPoint &point = note->Points[p];
            if (point.X == -1 && point.Y == -1)   // unset: not a handle near the origin
                continue;
            if (!PointInRect({point.X - h, point.Y - h, point.X + h, point.Y + h}, x, y))
                continue;
            if (reduce) {
                for (int j = Count() - 1; j >= 0; --j)
                    if (j != i)
                        UnmarkAt(j);
            }
            return 9 + p;
        }
    }
    return 0;
}

TResize TMarkedList::CalcResize(int32_t dx, int32_t dy, int handle) const
{
    TResize r;
    r.DX = dx;
    r.DY = dy;
    const int32_t width = FrameRect.Right - FrameRect.Left;
    const int32_t height = FrameRect.Bottom - FrameRect.Top;
    const bool growsLeft = handle == 2 || handle == 3 || handle == 7 || handle == 8;
    const bool growsDown = handle == 3 || handle == 4 || handle == 7 || handle == 8;
    if (width != 0)
        r.XScale = double(growsLeft ? width - dx : width + dx) / width;
    if (r.XScale == 0.0)
        r.XScale = 1.0;
    if (height != 0)
        r.YScale = double(growsDown ? height - dy : height + dy) / height;
    if (r.YScale == 0.0)
        r.YScale = 1.0;
    if (handle >= 1 && handle <= 4)
        r.XScale = r.YScale = std::min(r.XScale, r.YScale);
    const int32_t l = FrameRect.Left, t = FrameRect.Top, rt = FrameRect.Right, b = FrameRect.Bottom;
    r.HasAnchor = handle >= 1 && handle <= 8;
    switch (handle) {
    case 1: r.AnchorX = rt; r.AnchorY = b; break;
    case 2: r.AnchorX = l; r.AnchorY = b; break;
    case 3: r.AnchorX = l; r.AnchorY = t; break;
    case 4: r.AnchorX = rt; r.AnchorY = t; break;
    case 5: r.AnchorX = rt; r.AnchorY = t; r.YScale = 1.0; r.DY = 0; break;
    case 6: r.AnchorX = l; r.AnchorY = b; r.XScale = 1.0; r.DX = 0; break;
    case 7: r.AnchorX = l; r.AnchorY = t; r.YScale = 1.0; r.DY = 0; break;
    case 8: r.AnchorX = l; r.AnchorY = t; r.XScale = 1.0; r.DX = 0; break;
    default: break;
    }
    return r;
}

int TMarkedList::IndexOfSymbol(const TGraficCharCounter *symbol, uint8_t kind) const
{
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == kind && IsSymbolKind(kind) &&
            static_cast<const TMarkedSymbolObj *>(Marked(i))->Symbol == symbol)
            return i;
    return -1;
}

int TMarkedList::ToggleSymbol(TGraficCharCounter *symbol, int32_t positionKey, bool remove, uint8_t kind)
{
    const int found = IndexOfSymbol(symbol, kind);
    if (found >= 0) {
        if (remove)
            RemoveAt(found);
        return -1;
    }
    auto item = std::make_unique<TMarkedSymbolObj>(kind, positionKey, symbol);
    item->State = 1;
    return InsertMarked(std::move(item));
}

void TMarkedList::UnmarkSymbol(const TGraficCharCounter *symbol, uint8_t kind)
{
    const int found = IndexOfSymbol(symbol, kind);
    if (found >= 0)
        RemoveAt(found);
}

TMarkedSymbolObj *TMarkedList::FindSymbol(const TGraficCharCounter *symbol, int32_t typeCode) const
{
    const int found = IndexOfSymbol(symbol, KindOfTypeCode(typeCode));
    return found >= 0 ? static_cast<TMarkedSymbolObj *>(Marked(found)) : nullptr;
}

TMarkedNotenObj *TMarkedList::FirstMarkedNoteByPosition() const
{
    TMarkedNotenObj *best = nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote && (!best || Marked(i)->PositionKey < best->PositionKey))
            best = static_cast<TMarkedNotenObj *>(Marked(i));
    return best;
}

TMarkedNotenObj *TMarkedList::LastMarkedNoteByPosition() const
{
    TMarkedNotenObj *best = nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Marked(i)->Kind == mkNote && (!best || Marked(i)->PositionKey >= best->PositionKey))
            best = static_cast<TMarkedNotenObj *>(Marked(i));
    return best;
}
