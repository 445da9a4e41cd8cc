#pragma once
// A song's score arrangements: named entries each holding one score layout,
// with their binary and text forms, and the list the song keeps of them.
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGraficTextOmit;
class TScoreData;
class ValueReader;
class ValueWriter;

enum : uint8_t {
    rkTape = 0,    // marker entries of old binary song files
    rkScore = 5,   // a score arrangement
    rkMarker = 7,
};

// The name the song files give the full score.
inline constexpr const char *FullScoreName = "Arrange";
// An arrangement's name as the windows show it: the full score in the
// language's words, any other name as it stands.
std::string ArrangementShownName(const std::string &name);

class TRegisterObject : public TWoxObject {
public:
    TRegisterObject(std::string name, std::unique_ptr<TScoreData> score, uint8_t kind);
    ~TRegisterObject() override;
    // Binary form: record tag, name, kind, then the score data (kind 5) or
    // four bytes (other kinds, which then hold no score data).
    static std::unique_ptr<TRegisterObject> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the "<ScoreData>" line at index to the line holding endTag (index
    // left on it); a block without it is read to the end of the lines.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &endTag = "</ScoreData>",
                  const std::string &startTag = "<ScoreData>");
    // Only score arrangements have a text form. omit: symbol lists left out
    // (see TGraficTextOmit).
    void WriteText(std::vector<std::string> &lines, const std::string &indent,
                   const TGraficTextOmit *omit = nullptr) const;

    std::string Name;
    uint8_t RegTyp = rkScore;
    int32_t Reserved = 0;
    std::unique_ptr<TScoreData> Score;   // none for marker entries
};

class TRegisterCollection : public TWoxList {
public:
    TRegisterCollection() = default;
    static std::unique_ptr<TRegisterCollection> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the line after index up to the line holding endTag, index left on it.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &endTag = "</ArrangeList>");
    // The score arrangements one after another, a line of one blank between two.
    void WriteText(std::vector<std::string> &lines, const std::string &indent,
                   const TGraficTextOmit *omit = nullptr) const;

    const TRegisterObject *Entry(int index) const { return ItemAs<TRegisterObject>(index); }
    TRegisterObject *Entry(int index) { return ItemAs<TRegisterObject>(index); }
    void ScaleTicks(double factor);
    // False for an index out of range or an entry that is no score
    // arrangement; otherwise the entry is removed and freed, and the result
    // tells whether it held score data.
    bool DeleteArrangement(int index);
    // True when a score arrangement's main print section prints the track.
    bool TrackShown(int32_t track) const;
};
