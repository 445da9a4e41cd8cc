#pragma once
// One score arrangement: its print section with the print tracks, its pages
// with their free drawings, the song bars it shows, the line infos, the
// arrangement's own symbols and texts and the page geometry, with its
// binary forms (current and old) and its text form inside the song file.
#include "song/document/tracktable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBarInfoObject;
class TFieldCollection;
class TGraficCollection;
class TGraficTextOmit;
class TLineInfoList;
class TLineInfoObject;
class TMetaStrCounterColl;
class TMidiMsg;
class TNoteItem;
class TPageLineObject;
class TPageList;
class TPageObject;
class TPrintSectionData;
class TPrintTrackObject;
class TStrCounterColl;
class TTaktArtListe;
class TTrackHeader;
class ValueReader;
class ValueWriter;

class TScoreData {
public:
    // A new arrangement from the settings defaults; A4 portrait paper.
    // noteSizeFactor: the note-size factor of the start-up print infos.
    explicit TScoreData(uint8_t scoreType, double noteSizeFactor = 1.0);
    ~TScoreData();
    TScoreData(const TScoreData &) = delete;
    TScoreData &operator=(const TScoreData &) = delete;
    static std::unique_ptr<TScoreData> CreateCopy(const TScoreData &source);

    // ---- Stored forms ----
    // The current binary form (header types 4 and 5).
    void WriteTo(ValueWriter &writer) const;
    static std::unique_ptr<TScoreData> CreateFromReader(ValueReader &reader);
    // The old binary form (header types 1 to 3).
    static std::unique_ptr<TScoreData> CreateFromOldReader(ValueReader &reader);
    // omit: symbol lists left out (see TGraficTextOmit).
    void WriteText(std::vector<std::string> &lines, const std::string &indent,
                   const TGraficTextOmit *omit = nullptr) const;
    // The values the text form leaves out.
    void ResetToTextDefaults();
    // From the line at index up to the line holding closingTag (left for the caller).
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag);

    // The "$VS:" (notation options) and "$TS:" (print-track order) control
    // texts, inserted at the head of the song's meta list.
    void WriteSongMetaTexts(TMetaStrCounterColl &metas) const;
    // True when the list holds no "$TS:" text; trackText receives the numbers
    // of the last one. The "$VS:" options are taken into the print section.
    bool ReadSongMetaTexts(const TMetaStrCounterColl &metas, std::string &trackText);

    // ---- Pages ----
    TPageObject *GetPage(int index) const;
    bool CurrentPageIndex(int &index) const;
    TPageObject *AddPage(int32_t firstBar, int32_t lastBar, int32_t firstTick, int32_t lastTick);
    int32_t ContentTop() const;
    // Height available for systems on the page (pageHeight: the page height).
    int32_t SetCurrentPage(int index, int32_t pageHeight);
    int32_t SelectPageForLayout(int index, int32_t pageHeight);
    int PageIndexOfTick(int32_t tick) const;
    // 0 nothing, 1 top margin, 2 page head, 3 below the last system, 4 a
    // line's start area (staffIndex its staff), 5 a free drawing object.
    int HitZone(int32_t x, int32_t y, int &staffIndex) const;
    void RelayoutPages();

    // ---- Lines ----
    // The line info of the line (created with its print tracks when missing);
    // nullptr for a page not in the list.
    TLineInfoObject *GetLineInfo(const TPageObject *page, int lineIndex);
    void TrimLineInfos();
    void ArrangeAllLines(double zoom);
    TBarInfoObject *FindBarAtTick(int32_t tick) const;
    TNoteItem *FindNoteItemAndTrack(int32_t trackNumber, int staffIndex, const TMidiMsg &note, int32_t tick,
                                    int32_t sourceTick, TPrintTrackObject *&printTrack) const;
    TNoteItem *FindNoteItem(int32_t trackNumber, int staffIndex, const TMidiMsg &note, int32_t tick,
                            int32_t sourceTick) const;
    TBarInfoObject *PreviousLineLastBar(const TPageLineObject *line) const;
    bool CollectOpenSlurs(TPageLineObject *line);
    bool CarrySlursFromPreviousLine(const TPageObject *page, TPageLineObject *line);

    // ---- Print tracks ----
    // With adjustBars: print tracks for the tracks shown in the main score,
    // unused tracks' print tracks removed, and the bar ranges matched to the
    // parts of the printed tracks. True when anything changed.
    bool UpdatePrintTracks(TTrackTable &tracks, bool adjustBars);
    int32_t PrintTrackNumber(int index) const;
    int PrintTrackIndexOf(int32_t trackNumber) const;
    // PrintTrackIndexOf of every track, looked up once for a command over many notes.
    class TStaffOfTrack {
    public:
        explicit TStaffOfTrack(const TScoreData &score);
        int operator()(int32_t trackNumber) const
        {
            return trackNumber >= 0 && size_t(trackNumber) < first_.size() ? first_[size_t(trackNumber)] : -1;
        }

    private:
        std::vector<int> first_;   // by track number, -1: none
    };
    std::string PrintTrackName(int index) const;
    // The note size for the staves a system shows: all print tracks, or, for
    // a score of more than LargeScoreStaves print tracks whose systems hide
    // their empty staves, the staves most stretches of a few bars hold notes on.
    static constexpr int LargeScoreStaves = 14;
    void SetNoteSizeForTrackCount();
    void SetNoteSizeForTrackCount(const TTrackTable &tracks, const TTaktArtListe &bars);
    void SetNoteSizeForStaves(int staves);
    void ScaleTicks(double factor);

    bool SameStoredData(const TScoreData &other) const;

    uint8_t ScoreType = 5;
    std::unique_ptr<TPrintSectionData> PrintSection;
    std::unique_ptr<TPageList> PageList;
    std::unique_ptr<TFieldCollection> FieldList;
    std::unique_ptr<TGraficCollection> GlobalGraficList;
    std::unique_ptr<TLineInfoList> LineList;
    TPageObject *CurrentPage = nullptr;   // into PageList
    int32_t LinesPerPage = 1;
    int32_t LineHeight = 0;
    std::unique_ptr<TStrCounterColl> GlobalTexts;
    int32_t Zoom = 2;
    int32_t ScrollX = 0, ScrollY = 0;
    int32_t PT = 2;
    uint8_t Layout = 1;
    int32_t PWith = 4960, PHeight = 7016;
    int32_t xNoNameS = 0;
    bool Portrait = true;
    int32_t TM = 236, BM = 236, LM = 256, RM = 236;
    bool LayoutReady = false;
    int32_t LineEditorStaff = 0;
    bool CenterView = true;
    double BaseZoom = 1.0;

private:
    TScoreData() = default;   // for the readers
    int32_t HeadHeight(int index) const;
    int IndexOfPage(const TPageObject *page) const;
    const TPageLineObject *LineBefore(const TPageObject *page, const TPageLineObject *line, bool notFoundIsLast) const;
    void ReadOldBody(ValueReader &reader);
};
