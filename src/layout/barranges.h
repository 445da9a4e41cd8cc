#pragma once
// The bars a score shows: ordered ranges of song bars, numbered consecutively
// as score bars. Bars are 0-based unless a parameter says 1-based.
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPrintFieldObject : public TWoxObject {
public:
    TPrintFieldObject(int32_t barStart, int32_t barNum) : BarStart(barStart), BarNum(barNum) {}
    static std::unique_ptr<TPrintFieldObject> CreateCopy(const TPrintFieldObject &source);
    static std::unique_ptr<TPrintFieldObject> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the line after index up to the closing tag, index left on it.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    int32_t End() const { return BarStart + BarNum; }   // the first song bar after the range

    int32_t RelStartBar = 0;   // score bar of the range's first bar
    int32_t BarStart = 0;      // first song bar
    int32_t BarNum = 0;        // number of bars
};

class TFieldCollection : public TWoxList {
public:
    TFieldCollection() = default;
    static std::unique_ptr<TFieldCollection> CreateCopy(const TFieldCollection &source);
    static std::unique_ptr<TFieldCollection> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the line after the opening line up to the closing tag, index left on it.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    TPrintFieldObject *Range(int index) const { return SharedItemAs<TPrintFieldObject>(index); }

    int32_t ScoreBarToSongBar(int32_t scoreBar) const;
    int32_t SongBarToScoreBar(int32_t songBar) const;
    bool IsJumpBar(int32_t scoreBar1) const;
    int32_t SkippedBarsBefore(int32_t scoreBar1) const;
    // bar := bar - 2 and found from there down to the nearest shown song bar
    // (-1 when none); true when hidden bars lie directly before.
    bool PrevShownSongBar(int32_t &found, int32_t &bar) const;
    TPrintFieldObject *FindRangeOfScoreBar(int32_t scoreBar) const;
    TPrintFieldObject *FindRangeOfSongBar(int32_t songBar) const;
    int32_t FirstSongBar() const;
    int32_t EndSongBar() const;
    int32_t EndScoreBar() const;
    int32_t TotalBars() const;

    void SetSingleRange(int32_t barStart, int32_t barNum);
    void AddBars(int32_t from, int32_t to);      // shows from .. to - 1
    void RemoveBars(int32_t from, int32_t to);   // hides from .. to
    void InsertBars(int32_t from, int32_t to);   // song bars from .. to - 1 were inserted
    void DeleteBars(int32_t from, int32_t to);   // song bars from .. to - 1 were deleted
    void Renumber();
};
