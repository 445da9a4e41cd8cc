#pragma once
// The song's style-section list replaced as one undo step (Kind 1, the
// song's global data). The record holds the list that is not in the song
// and exchanges it with the song's at every application, so undo gives back
// the very list the song had. GUI thread only.
#include "editing/undokinds.h"
#include "song/document/undostore.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TCASM_CtabList;
class TSongEdit;
class TTapeSong;

class TUndoStyleSectionsObject : public TUndoBasisObject {
public:
    static constexpr uint8_t StyleSectionsSubKind = 35;
    explicit TUndoStyleSectionsObject(std::unique_ptr<TCASM_CtabList> other);
    ~TUndoStyleSectionsObject() override;
    std::unique_ptr<TCASM_CtabList> Other;   // the list outside the song
};

// Same layout marker and the same entries in order, each with its own
// layout's bytes, its section and its editor count.
bool SameStyleSections(const TCASM_CtabList &a, const TCASM_CtabList &b);

// The list takes the place of the song's, recorded into the edit. Nothing
// is recorded (false) without a list in the song or when the lists are the same.
bool DoReplaceStyleSections(TSongEdit &edit, std::unique_ptr<TCASM_CtabList> list);

// Exchanges the held list with the song's; the song is marked modified.
TApplied ApplyStyleSectionsRecord(TTapeSong &song, TUndoBasisObject &record, bool undo);
size_t StyleSectionsRecordBytes(const TUndoBasisObject &record);
