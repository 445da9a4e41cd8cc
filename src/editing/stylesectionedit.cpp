/*
 * Replaces the song's list of style sections as a whole, with undo by exchange.
 * DoReplaceStyleSections puts the new list into a record and applies it at once, after which the
 * record owns the old list and the song the new one.
 */
#include "editing/stylesectionedit.h"

#include "document/song.h"
#include "document/stylesections.h"
#include "editing/noteappliers.h"
#include "editing/songedit.h"

TUndoStyleSectionsObject::TUndoStyleSectionsObject(std::unique_ptr<TCASM_CtabList> other)
    : TUndoBasisObject(0, ukGlobal, StyleSectionsSubKind), Other(std::move(other))
{
}

TUndoStyleSectionsObject::~TUndoStyleSectionsObject() = default;

// Entries are compared by position, so the same entries in another order count as different.
// SectionIndex is tested in addition to SameAs.
bool SameStyleSections(const TCASM_CtabList &a, const TCASM_CtabList &b)
{
    if (a.CtabType != b.CtabType || a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        const TCtab_Data &x = *a.Entry(i);
        const TCtab_Data &y = *b.Entry(i);
        if (!TCtab_Data::SameAs(x, y) || x.SectionIndex != y.SectionIndex)
            return false;
    }
    return true;
}

bool DoReplaceStyleSections(TSongEdit &edit, std::unique_ptr<TCASM_CtabList> list)
{
    TTapeSong &song = edit.Song();
    // Without this comparison an unchanged list would still create an undo step.
    if (!list || !song.StyleSections || SameStyleSections(*song.StyleSections, *list))
        return false;
    auto record = std::make_unique<TUndoStyleSectionsObject>(std::move(list));
    ApplyStyleSectionsRecord(song, *record, false);
    edit.AddAlways(std::move(record));
    return true;
}

// The swap works alike in both directions, so the flag is unused. A record of another type throws
// std::bad_cast.
TApplied ApplyStyleSectionsRecord(TTapeSong &song, TUndoBasisObject &record, bool)
{
    auto &sections = dynamic_cast<TUndoStyleSectionsObject &>(record);
    MarkSongModified(song);
    song.StyleSections.Swap(sections.Other);
    return {};
}

size_t StyleSectionsRecordBytes(const TUndoBasisObject &record)
{
    // The cast is unchecked: callers must pass a style sections record.
    const auto &sections = static_cast<const TUndoStyleSectionsObject &>(record);
    const size_t entries = sections.Other ? size_t(sections.Other->Count()) : 0;
    return sizeof(TUndoStyleSectionsObject) + record.Description.capacity() +
           entries * (sizeof(void *) + sizeof(TCtab_Data));
}
