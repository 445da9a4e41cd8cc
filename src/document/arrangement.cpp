/*
 * Loads, saves and searches a song's list of arrangements, in a binary record form and in tagged
 * text. An entry joins a name and a kind to an optional score, and only the kind rkScore carries
 * score data. One field table serves reading and writing in both forms, which keeps them in step.
 * In text, a line index passed by reference travels from the list to the entry to the score, and
 * the list and the entry leave it on the line where they stopped.
 */
#include "document/arrangement.h"

#include "foundation/fieldtable.h"
#include "foundation/recordtags.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"

#include <algorithm>

namespace {

using R = TRegisterObject;
constexpr TField<R> RegisterFields[] = {
    {" Name=", &R::Name, {.Binary = fbVersioned, .Always = true, .Chars = 51}},
    {" RegTyp=", &R::RegTyp, {.Range = frZero, .Min = 0, .Max = 255, .Always = true}},
};

bool Has(const std::string &line, const std::string &text) { return line.find(text) != std::string::npos; }

// An empty line counts as blank too, and the carriage return is included for lines that kept one
// from a CR LF ending.
bool IsBlank(const std::string &line)
{
    return std::all_of(line.begin(), line.end(), [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

constexpr int32_t FullScoreText = 6000;

} // namespace

// Only the fixed full score name is translated for display; a name given by the user comes back
// unchanged.
std::string ArrangementShownName(const std::string &name)
{
    return name == FullScoreName ? TranslateE(FullScoreText) : name;
}

TRegisterObject::TRegisterObject(std::string name, std::unique_ptr<TScoreData> score, uint8_t kind)
    : Name(std::move(name)), RegTyp(kind), Score(std::move(score))
{
}

TRegisterObject::~TRegisterObject() = default;

std::unique_ptr<TRegisterObject> TRegisterObject::CreateFromReader(ValueReader &reader)
{
    reader.ReadWord();   // record tag, not checked
    auto entry = std::make_unique<TRegisterObject>(std::string(), nullptr, rkScore);
    // The fields come before the score because the kind read here decides what follows in the
    // stream.
    ReadFields(reader, *entry, TFields<R>(RegisterFields));
    if (entry->RegTyp == rkScore) {
        const uint16_t type = reader.Format().HeaderType;
        // Header types 4 and 5 hold the score in the current layout; every other type goes to the
        // old reader.
        entry->Score = type == 4 || type == 5 ? TScoreData::CreateFromReader(reader)
                                              : TScoreData::CreateFromOldReader(reader);
    } else {
        // Skips the four bytes that WriteTo puts in place of a score; without this the next entry
        // would be read four bytes too early.
        reader.ReadInt32Raw();
    }
    return entry;
}

void TRegisterObject::WriteTo(ValueWriter &writer) const
{
    writer.WriteWord(rtRegisterObject);
    WriteFields(writer, *this, TFields<R>(RegisterFields));
    if (RegTyp != rkScore) {
        writer.WriteInt32Raw(0);
        return;
    }
    // A score arrangement is always read with its score data: an entry
    // without one is written with an empty layout so the file stays readable.
    if (Score)
        Score->WriteTo(writer);
    else
        TScoreData(rkScore).WriteTo(writer);
}

void TRegisterObject::ReadText(const std::vector<std::string> &lines, int &index, const std::string &endTag,
                               const std::string &startTag)
{
    const int n = int(lines.size());
    int i = std::max(index, 0);
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (Has(line, endTag))
            break;
        if (IsBlank(line))
            continue;
        if (Has(line, startTag)) {
            Score = std::make_unique<TScoreData>(rkScore);
            Score->ResetToTextDefaults();
        } else if (Has(line, " Name=") || Has(line, " RegTyp=")) {
            ReadFieldKeys(line, *this, TFields<R>(RegisterFields));
        } else {
            // Any other line belongs to the score, which is created with text defaults if no start
            // tag came first. It reads several lines and moves i itself; the end tag is then
            // tested at once, as the loop's step would jump over it.
            if (!Score) {
                Score = std::make_unique<TScoreData>(rkScore);
                Score->ResetToTextDefaults();
            }
            Score->ReadText(lines, i, endTag);   // stops on the end tag or the last line
            if (Has(lines[size_t(i)], endTag))
                break;
        }
    }
    // Without an end tag i runs to n, so the index is set back to the last line: 9 for ten lines.
    // No lines at all give -1.
    index = std::min(i, n - 1);
}

void TRegisterObject::WriteText(std::vector<std::string> &lines, const std::string &indent,
                                const TGraficTextOmit *omit) const
{
    // Entries of other kinds leave no trace in the text, so only the binary form preserves them.
    if (RegTyp != rkScore)
        return;
    lines.push_back(indent + "<ScoreData>");
    WriteFieldKeys(lines, indent, *this, TFields<R>(RegisterFields));
    if (Score)
        Score->WriteText(lines, indent + " ", omit);
    lines.push_back(indent + "</ScoreData>");
}

// ---- The list ----

std::unique_ptr<TRegisterCollection> TRegisterCollection::CreateFromReader(ValueReader &reader)
{
    auto list = std::make_unique<TRegisterCollection>();
    TWoxList header(reader);
    // An entry takes at least its tag, an empty name, its kind and four bytes.
    CheckItemCount(reader, header.StoredCount, 8);
    for (int i = 0; i < header.StoredCount; ++i)
        list->Add(TRegisterObject::CreateFromReader(reader));
    return list;
}

void TRegisterCollection::WriteTo(ValueWriter &writer) const
{
    WriteHeader(writer);
    for (int i = 0; i < Count(); ++i)
        Entry(i)->WriteTo(writer);
}

void TRegisterCollection::ReadText(const std::vector<std::string> &lines, int &index, const std::string &endTag)
{
    const int n = int(lines.size());
    // The index arrives on the list's opening line, so reading starts one line below it.
    int i = std::max(index, 0) + 1;
    for (; i < n; ++i) {
        const std::string &line = lines[size_t(i)];
        if (Has(line, endTag))
            break;
        if (Has(line, "<ScoreData>")) {
            // The entry keeps the name "Arrange" if its text has no name line. Its ReadText leaves
            // i on the line where it stopped, and the loop goes on from the next.
            auto entry = std::make_unique<TRegisterObject>("Arrange", nullptr, rkScore);
            entry->ReadText(lines, i);
            Add(std::move(entry));
        }
    }
    index = std::min(i, n - 1);
}

void TRegisterCollection::WriteText(std::vector<std::string> &lines, const std::string &indent,
                                    const TGraficTextOmit *omit) const
{
    bool first = true;
    for (int i = 0; i < Count(); ++i) {
        const TRegisterObject *entry = Entry(i);
        if (entry->RegTyp != rkScore)
            continue;
        // The separator depends on what has been written, not on i: a score, another kind and a
        // score give one separator, and a skipped first entry gives none.
        if (!first)
            lines.push_back(" ");
        first = false;
        entry->WriteText(lines, indent, omit);
    }
}

void TRegisterCollection::ScaleTicks(double factor)
{
    for (int i = 0; i < Count(); ++i)
        if (TRegisterObject *entry = Entry(i); entry->RegTyp == rkScore && entry->Score)
            entry->Score->ScaleTicks(factor);
}

// False does not mean that nothing was removed: an entry without a score is deleted too, and the
// result only tells whether a score went with it. That is noted before DeleteItem, after which the
// entry can no longer be asked.
bool TRegisterCollection::DeleteArrangement(int index)
{
    if (index < 0 || index >= Count() || Entry(index)->RegTyp != rkScore)
        return false;
    const bool hadScore = Entry(index)->Score != nullptr;
    DeleteItem(index);
    return hadScore;
}

// Stops at the first arrangement whose print list contains the track. Entries without a score, a
// print section or a track list count as not showing it, so an empty collection gives false.
bool TRegisterCollection::TrackShown(int32_t track) const
{
    for (int i = 0; i < Count(); ++i) {
        const TRegisterObject *entry = Entry(i);
        if (entry->RegTyp != rkScore || !entry->Score || !entry->Score->PrintSection)
            continue;
        const TPrintTrackList *tracks = entry->Score->PrintSection->PrintTrackList.get();
        for (int k = 0; tracks && k < tracks->Count(); ++k)
            if (tracks->ItemAs<TPrintTrackObject>(k)->TrackNr == track)
                return true;
    }
    return false;
}
