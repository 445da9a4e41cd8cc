/*
 * Turns a score-timewise MusicXML document into a new song in one forward pass over a pull parser.
 * The import functions get the bytes, OpenInput picks how they are decoded, and a reader object
 * walks root, measures and parts, writing into the song as it goes. Part P1 supplies notes, key
 * and time signatures; part P2 supplies chord names as texts. Divisions, time signature and bar
 * numbering carry over from measure to measure, so measures must be read in file order. Problems
 * become messages in the result instead of exceptions, and the part's final length is set after
 * the last measure.
 */
#include "document/musicxml/musicxmlimport.h"

#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "layout/barranges.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/textcolls.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr const char *ProbeSuccess = "MusicXML Version = 1";
constexpr const char *ProbeFailure = "Load-Error";
constexpr const char *NewSongName = "Noname.tsn";
// Message stores this many messages of one kind; the rest are counted and end up in one summary
// line per kind.
constexpr int MessagesPerIssue = 10;
// The last bar a measure may fill.
constexpr int32_t LastBar = TTaktArtListe::LastImportBar;
constexpr uint8_t NoteOn = 0x90;
constexpr uint8_t NoteVelocity = 100;

// A text of the file as one line of the code page: line breaks and other
// control characters inside become blanks.
std::string ToText(QStringView text)
{
    QString line = text.trimmed().toString();
    for (QChar &c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return FromQString(line);
}

// A value of the file for a message, cut after 40 characters.
std::string Quoted(QStringView text)
{
    // The cut counts UTF-16 units of the trimmed value, before ToText converts it to the code
    // page.
    constexpr qsizetype Shown = 40;
    const QStringView value = text.trimmed();
    if (value.size() > Shown)
        return "\"" + ToText(value.left(Shown)) + "...\"";
    return "\"" + ToText(value) + "\"";
}

std::optional<double> ParseNumber(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Goes through double, so "4.0" gives 4 and "1e2" gives 100, while "4.5" is refused. The range is
// tested before the cast because converting a double outside int32_t is undefined.
std::optional<int32_t> ParseInteger(QStringView text)
{
    const std::optional<double> value = ParseNumber(text);
    if (!value || *value != std::trunc(*value) || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(*value);
}

// Beats as written in a time signature: a number or a sum such as "3+2".
std::optional<int32_t> ParseBeats(QStringView text)
{
    // "3+2" gives 5; "3+" fails because the empty last piece is no number. The limit is tested
    // after each piece, so a long sum cannot run away. Zero and negative sums still pass here and
    // are refused by ReadTime.
    int64_t sum = 0;
    for (QStringView piece : text.split(u'+')) {
        const std::optional<int32_t> value = ParseInteger(piece);
        if (!value)
            return std::nullopt;
        sum += *value;
        if (sum > 255 || sum < -255)
            return std::nullopt;
    }
    return int32_t(sum);
}

// Powers of two from 1 to 64. A power of two has a single bit set, so 8 & 7 is 0 and passes, while
// 6 & 5 is 4 and fails.
bool UsableBeatType(int32_t value)
{
    return value >= 1 && value <= 64 && (value & (value - 1)) == 0;
}

// Semitones above C. The match is on one capital letter; other text gives 0, the same as C, so the
// caller cannot tell the two apart from the result.
int StepToSemitone(QStringView step)
{
    static constexpr std::array<std::pair<char16_t, int>, 7> Steps = {
        {{u'C', 0}, {u'D', 2}, {u'E', 4}, {u'F', 5}, {u'G', 7}, {u'A', 9}, {u'B', 11}}};
    const QStringView s = step.trimmed();
    if (s.size() == 1)
        for (const auto &[name, semitone] : Steps)
            if (s[0] == name)
                return semitone;
    return 0;
}

// Wording for the summary line of SummarizeMessages. A kind without a case of its own is listed as
// "other issues", so a new kind that can occur often needs a case here.
const char *IssueName(TMusicXmlIssue issue)
{
    switch (issue) {
    case TMusicXmlIssue::BadNumber: return "values that are no numbers";
    case TMusicXmlIssue::BadDivisions: return "unusable divisions";
    case TMusicXmlIssue::BadTimeSignature: return "unusable time signatures";
    case TMusicXmlIssue::BadKeySignature: return "unusable key signatures";
    case TMusicXmlIssue::MeasureNumber: return "renumbered measures";
    case TMusicXmlIssue::BarOutOfRange: return "measures beyond the last bar";
    case TMusicXmlIssue::KeyOutOfRange: return "notes outside the MIDI keys";
    case TMusicXmlIssue::TickOutOfRange: return "notes or texts beyond the song's end";
    case TMusicXmlIssue::BackupBeforeBar: return "backups before the measure";
    case TMusicXmlIssue::Microtone: return "rounded alterations";
    default: return "other issues";
    }
}

// Where one part of one measure stands. Positions count divisions from the
// bar start.
struct TPartCursor {
    int32_t Bar = 1;
    int32_t Start = 0;            // the bar's first tick
    // Compared with the current beats and beat type at the end of the part, to decide whether the
    // bar needs a signature entry.
    uint16_t Signature = 1028;    // the bar's time signature before the part
    int32_t LastTick = 0;         // no note or text may reach beyond it
    double Divisions = 24;        // per quarter note
    double Position = 0;
    double ChordStart = 0;        // where the last note that is no chord tone began
    // Starts at 0 in each part of each measure, so a first note without a duration has no length
    // and is later stretched to one tick.
    double Duration = 0;          // carried to a note without a duration
};

// What one note element holds.
struct TNoteData {
    bool Chord = false;
    bool Rest = false;
    bool Grace = false;
    bool HasStep = false;
    QString Step;
    double Alter = 0;
    // Without an octave the key is the bare step plus its alteration, 0 to 11 for an unaltered
    // step.
    std::optional<int32_t> Octave;
    // Stays empty when the element is missing, unreadable or negative; ReadNote then keeps the
    // duration of the note before.
    std::optional<double> Duration;
};

// Reads one document into result.Song, which must be set before construction because the
// constructor dereferences it. The XML reader, the result and the progress callback are held by
// reference and must outlive the object. Methods that handle an element consume it up to its end
// tag, on failure too; otherwise the loops of their callers would lose their nesting level.
class TMusicXmlReader {
public:
    TMusicXmlReader(QXmlStreamReader &xml, qint64 size, TMusicXmlImport &result, const TMusicXmlProgress &progress)
        : xml_(xml), size_(size), result_(result), progress_(progress), song_(*result.Song)
    {
    }

    void Run();

private:
    bool ReadRoot();
    void ReadScore();
    void ReadIdentification();
    void ReadIdentificationField(QStringView element, QStringView kind, const QString &value);
    void ReadMeasure();
    int32_t BarOfMeasure(QStringView number);
    void EnsureMelodyPart();
    void FinishMelodyPart();

    TPartCursor BeginPart(int32_t bar, double divisions);
    void ReadPart(int32_t bar, bool melody);
    void ReadPartElement(TPartCursor &c, bool melody);
    void ReadAttributes(TPartCursor &c, bool melody);
    void ReadDivisions(TPartCursor &c, bool melody);
    void ReadKey(TPartCursor &c);
    void ReadTime();
    void ReadMove(TPartCursor &c, bool forward);
    TNoteData ReadNoteData();
    void ReadPitch(TNoteData &note);
    void ReadNote(TPartCursor &c, bool melody);
    void PlaceNote(const TPartCursor &c, const TNoteData &note, double from, double to);
    void AddText(const TPartCursor &c, const TNoteData &note, double at);
    bool TickAt(const TPartCursor &c, double position, int32_t &tick) const;

    std::optional<double> ReadNumberElement();
    std::optional<int32_t> ReadIntegerElement();
    void NegativeDuration(double value, const char *element);
    void Message(TMusicXmlIssue issue, std::string text);
    void SummarizeMessages();
    std::string Where() const { return " in measure " + measureName_; }
    // Where the XML error stands and what it is; empty without an error.
    std::string Position() const
    {
        if (!xml_.hasError())
            return {};
        return " at line " + std::to_string(xml_.lineNumber()) + ", column " + std::to_string(xml_.columnNumber()) +
               " (" + FromQString(xml_.errorString()) + ")";
    }
    // done: the whole file is read.
    bool ReportProgress(bool done = false);

    QXmlStreamReader &xml_;
    qint64 size_;   // in characters of the reader's input
    TMusicXmlImport &result_;
    const TMusicXmlProgress &progress_;
    TTapeSong &song_;
    // This pointer and the two below point into the song, which the result owns. They dangle once
    // the song is reset on cancelling, so nothing may use them after that.
    TScoreData *score_ = nullptr;
    TPrintTrackObject *printTrack_ = nullptr;
    TPart *part_ = nullptr;   // where the notes go, from the first measure on

    int32_t ppq_ = 96;
    double melodyDivisions_ = 24;               // four ticks per division at 96 ticks per quarter
    std::optional<double> textDivisions_;       // the text part's own, when it has any
    // The time signature last accepted from the melody part. It stays in force over the following
    // measures until another one replaces it.
    int32_t beats_ = 4;
    int32_t beatType_ = 4;

    int measureCount_ = 0;
    // The last bar actually read. Skipped measures leave it alone, so BarOfMeasure can rely on it
    // being at most LastBar.
    int32_t previousBar_ = 0;
    int64_t barOffset_ = 0;        // bar minus measure number since the last renumbering
    int32_t lastBar_ = 0;
    int32_t lastNoteTick_ = 0;     // the last note-off placed
    std::string measureName_;
    // Below 0 so that a first report of 0 per mille still gets through.
    int lastPerMille_ = -1;
    bool cancelled_ = false;
    // Indexed by the issue's value, so a value above MoreMessages would write past the end.
    std::array<int, size_t(TMusicXmlIssue::MoreMessages) + 1> issueCounts_{};
};

// Prepares the song, reads the score and settles the result. A wrong root element leaves the song
// in the result with a message and without Ok. Cancelling drops the song. An XML error in the
// middle keeps the measures read so far, closes the part over them and reports the damage, again
// without Ok.
void TMusicXmlReader::Run()
{
    ppq_ = song_.ppQTickerRes;
    // The starting value until the file names its divisions: one division is then four ticks at
    // whatever resolution the song has, for example 24 divisions per quarter at 96 ticks.
    melodyDivisions_ = ppq_ / 4.0;
    song_.EnsureScoreData();
    score_ = song_.GetScoreData(0);
    if (score_) {
        score_->PrintSection->ClearTexts();
        printTrack_ = score_->PrintSection->PrintTrackList->TrackAt(0);
    }
    if (!ReadRoot())
        return;
    ReadScore();
    // The callback can still cancel on this last report, so cancelled_ is tested after it and not
    // before.
    if (!cancelled_ && !xml_.hasError())
        ReportProgress(true);
    if (cancelled_) {
        result_.Cancelled = true;
        result_.Song.reset();
        return;
    }
    // Must follow the reading, because bar positions in ticks depend on all time signatures
    // entered on the way.
    FinishMelodyPart();
    if (xml_.hasError()) {
        Message(TMusicXmlIssue::XmlError, "The XML is damaged" + Position() + ".");
    } else {
        result_.Ok = true;
    }
    // Comes last so that the counts include the XML error reported just above.
    SummarizeMessages();
}

bool TMusicXmlReader::ReadRoot()
{
    if (!xml_.readNextStartElement()) {
        Message(TMusicXmlIssue::NotMusicXml, "The file is not an XML document" + Position() + ".");
        return false;
    }
    if (xml_.name() == u"score-timewise")
        return true;
    if (xml_.name() == u"score-partwise")
        Message(TMusicXmlIssue::NotMusicXml,
                "The file is a MusicXML score in the score-partwise form; only the score-timewise form is read.");
    else
        Message(TMusicXmlIssue::NotMusicXml,
                "The XML document's root element is <" + FromQString(xml_.name().toString()) +
                    ">, not a MusicXML score in the score-timewise form.");
    return false;
}

void TMusicXmlReader::ReadScore()
{
    // readNextStartElement returns false at the end of the root element and also on an XML error,
    // so damage ends the loop without a test here. A cancel takes effect between two children of
    // the root.
    while (!cancelled_ && xml_.readNextStartElement()) {
        if (xml_.name() == u"movement-title") {
            // The text is read even without score data, because reading it is what moves the
            // parser past the element. IncludeChildElements takes in nested markup, which by
            // default would raise an XML error and end the import.
            const QString title = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
            if (score_)
                score_->PrintSection->Ti1 = ToText(title);
            result_.TitleRead = true;
        } else if (xml_.name() == u"identification") {
            ReadIdentification();
        } else if (xml_.name() == u"measure") {
            ReadMeasure();
        } else {
            xml_.skipCurrentElement();
        }
    }
}

void TMusicXmlReader::ReadIdentification()
{
    while (xml_.readNextStartElement()) {
        if (xml_.name() == u"creator") {
            // Copied into a QString because the attribute list is a temporary and the view into it
            // would not outlast this statement.
            const QString kind = xml_.attributes().value(QLatin1StringView("type")).toString();
            ReadIdentificationField(u"creator", kind, xml_.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (xml_.name() == u"miscellaneous") {
            while (xml_.readNextStartElement()) {
                if (xml_.name() == u"miscellaneous-field") {
                    const QString kind = xml_.attributes().value(QLatin1StringView("name")).toString();
                    ReadIdentificationField(u"field", kind,
                                            xml_.readElementText(QXmlStreamReader::IncludeChildElements));
                } else {
                    xml_.skipCurrentElement();
                }
            }
        } else {
            xml_.skipCurrentElement();
        }
    }
}

// The creators and fields this program writes, by their German names.
void TMusicXmlReader::ReadIdentificationField(QStringView element, QStringView kind, const QString &value)
{
    // Returning here loses nothing of the parser's position; the caller has already read the
    // element's text.
    if (!score_)
        return;
    TPrintSectionData &section = *score_->PrintSection;
    if (element == u"creator") {
        if (kind == u"Komponist")
            section.TeR1 = ToText(value);
        else if (kind == u"Ersteller")
            section.Fooder = ToText(value);
        return;
    }
    if (kind == u"Stilrichtung") {
        section.Ti2 = ToText(value);
    } else if (kind == u"Musikfolge") {
        section.TeL1 = ToText(value);
        section.TeL1WOXF = false;
    } else if (kind == u"Schriftgr\u00f6sse") {
        // Two sizes come out: 17 and below give 1.8, 18 and above give 2.1.
        const std::optional<int32_t> size = ParseInteger(value);
        if (size)
            section.NotSize = *size < 18 ? 1.8 : 2.1;
        else
            Message(TMusicXmlIssue::BadNumber, "The font size " + Quoted(value) + " is no number; ignored.");
    }
}

// The bar a measure fills: its number, unless that is no later bar than the
// measure before (a pickup numbered 0, a repeated or a lettered number); then
// the next bar, and the following numbers move with it.
int32_t TMusicXmlReader::BarOfMeasure(QStringView number)
{
    // A pickup numbered 0 comes first with previousBar_ 0: bar 0 is not later, so it is read as
    // bar 1 and the offset becomes 1. Measure 1 is then 1 + 1 = bar 2. A gap in the numbers is
    // kept: measure 10 after bar 3 fills bar 10. A measure without a usable number takes the next
    // bar but leaves the offset as it is.
    const int32_t next = previousBar_ + 1;
    const std::optional<int32_t> n = ParseInteger(number);
    if (!n) {
        Message(TMusicXmlIssue::MeasureNumber,
                "Measure " + Quoted(number) + " has no bar number; it is read as bar " + std::to_string(next) + ".");
        return next;
    }
    const int64_t bar = *n + barOffset_;
    // One past LastBar is enough for ReadMeasure to skip the measure, and the cap makes the 64-bit
    // sum fit the return type.
    if (bar > previousBar_)
        return int32_t(std::min<int64_t>(bar, LastBar + 1));
    barOffset_ = int64_t(next) - *n;
    Message(TMusicXmlIssue::MeasureNumber, "Measure " + Quoted(number) + " does not follow bar " +
                                               std::to_string(previousBar_) + "; it is read as bar " +
                                               std::to_string(next) + " and the measures after it move with it.");
    return next;
}

void TMusicXmlReader::ReadMeasure()
{
    const QString number = xml_.attributes().value(QLatin1StringView("number")).toString();
    measureName_ = Quoted(number);
    const int32_t bar = BarOfMeasure(number);
    // Leaves before previousBar_, lastBar_ and measureCount_ change, so a skipped measure does not
    // lengthen the part or shift the numbering.
    if (bar > LastBar) {
        Message(TMusicXmlIssue::BarOutOfRange, "Measure " + measureName_ + " lies beyond bar " +
                                                   std::to_string(LastBar) + ", the song's last; skipped.");
        xml_.skipCurrentElement();
        ReportProgress();
        return;
    }
    ++measureCount_;
    previousBar_ = bar;
    lastBar_ = std::max(lastBar_, bar);
    // Has to come before the parts are read: ReadPart skips its content while part_ is null, and
    // PlaceNote uses part_ unchecked.
    EnsureMelodyPart();
    while (xml_.readNextStartElement()) {
        if (xml_.name() != u"part") {
            xml_.skipCurrentElement();
            continue;
        }
        const QString id = xml_.attributes().value(QLatin1StringView("id")).toString();
        // The parts are told apart by id alone, not by the names in the part list. They are read
        // in file order, and P2 falls back on the divisions P1 has reached by then, unless P2 has
        // named its own.
        if (id == u"P1")
            ReadPart(bar, true);
        else if (id == u"P2")
            ReadPart(bar, false);
        else
            xml_.skipCurrentElement();
    }
    ReportProgress();
}

// The part of the first printed track holding tick 0; created when there is
// none. Its length is set when all measures are read.
void TMusicXmlReader::EnsureMelodyPart()
{
    // Runs for each measure, but finds or creates the part once. Without a printed track or its
    // song track part_ stays null and the notes are passed over.
    if (part_ || !printTrack_)
        return;
    TTrackHeader *track = song_.Track(printTrack_->TrackNr);
    if (!track)
        return;
    if (!track->Parts->FindPartAtTick(0, part_)) {
        int index = 0;
        part_ = track->CreatePart("A", 0, song_.TaktArtList.BarToTick(2), 1, 2, 0, index);
    }
}

// The part spans every bar read and every note placed; the score shows those bars.
void TMusicXmlReader::FinishMelodyPart()
{
    if (measureCount_ == 0 || !part_)
        return;
    TTaktArtListe &map = song_.TaktArtList;
    int32_t endBar = lastBar_;
    // A note-off on a bar line belongs to the bar before it, hence the minus 1. In 4/4 at 96 ticks
    // per quarter a note ending at tick 384 ends bar 1, since tick 383 still lies in it. 0 means
    // no note was placed.
    if (lastNoteTick_ > 0)
        endBar = std::max(endBar, map.BarAtTick(lastNoteTick_ - 1));
    endBar = std::min(endBar, LastBar);
    // The end is the first tick of the bar after the last one, so that bar itself is not part of
    // it.
    part_->PartEnd = map.BarToTick(endBar + 1);
    part_->TaktNum = endBar + 1;
    if (score_)
        score_->FieldList->SetSingleRange(0, endBar);
}

// Start and limit are looked up afresh for each part, since a time signature entered by an earlier
// part or measure moves the ticks of later bars.
TPartCursor TMusicXmlReader::BeginPart(int32_t bar, double divisions)
{
    TPartCursor c;
    c.Bar = bar;
    song_.TaktArtList.BarInfo(bar, c.Signature, c.Start);
    c.LastTick = song_.TaktArtList.BarToTick(LastBar + 1);
    c.Divisions = divisions;
    return c;
}

void TMusicXmlReader::ReadPart(int32_t bar, bool melody)
{
    TPartCursor c = BeginPart(bar, melody ? melodyDivisions_ : textDivisions_.value_or(melodyDivisions_));
    if (!part_) {
        xml_.skipCurrentElement();
    } else {
        while (xml_.readNextStartElement())
            ReadPartElement(c, melody);
    }
    // Entered after the whole part is read, since beats and beat type arrive as separate elements:
    // going from 4/4 to 3/8 would otherwise pass through 3/4. The casts lose nothing because
    // ReadTime accepts 1 to 255 beats and beat types up to 64.
    if (melody && (StyleNumerator(c.Signature) != beats_ || StyleDenominator(c.Signature) != beatType_))
        song_.TaktArtList.SetSignatureAt(c.Start, MakeFieldStyle(uint8_t(beats_), uint8_t(beatType_)));
}

void TMusicXmlReader::ReadPartElement(TPartCursor &c, bool melody)
{
    const QStringView name = xml_.name();
    if (name == u"note")
        ReadNote(c, melody);
    else if (name == u"attributes")
        ReadAttributes(c, melody);
    else if (name == u"backup")
        ReadMove(c, false);
    else if (name == u"forward")
        ReadMove(c, true);
    else
        xml_.skipCurrentElement();
}

// Divisions in either part; key and time signatures of the melody part only.
void TMusicXmlReader::ReadAttributes(TPartCursor &c, bool melody)
{
    while (xml_.readNextStartElement()) {
        if (xml_.name() == u"divisions")
            ReadDivisions(c, melody);
        else if (melody && xml_.name() == u"key")
            ReadKey(c);
        else if (melody && xml_.name() == u"time")
            ReadTime();
        else
            xml_.skipCurrentElement();
    }
}

void TMusicXmlReader::ReadDivisions(TPartCursor &c, bool melody)
{
    const QString text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
    const std::optional<double> value = ParseNumber(text);
    // Zero has to be refused because TickAt divides by the divisions.
    if (!value || *value <= 0) {
        Message(TMusicXmlIssue::BadDivisions,
                "Divisions of " + Quoted(text) + Where() + " cannot be used; the previous divisions stay.");
        return;
    }
    // The cursor takes the value for the rest of this measure, the member below for the measures
    // to come. The text part's value is kept apart, so naming it does not disturb the melody.
    c.Divisions = *value;
    if (melody)
        melodyDivisions_ = *value;
    else
        textDivisions_ = *value;
}

void TMusicXmlReader::ReadKey(TPartCursor &c)
{
    while (xml_.readNextStartElement()) {
        if (xml_.name() != u"fifths") {
            xml_.skipCurrentElement();
            continue;
        }
        const QString text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
        const std::optional<int32_t> fifths = ParseInteger(text);
        if (!fifths || *fifths < -7 || *fifths > 7) {
            Message(TMusicXmlIssue::BadKeySignature,
                    "A key signature of " + Quoted(text) + " fifths" + Where() + " cannot be used; ignored.");
            continue;
        }
        // The key is entered at the bar's start, even when the attributes stand in the middle of
        // the measure.
        song_.TuneList.SetKeyAtBar(c.Bar, c.Start, AccidentalsToKey(*fifths));
    }
}

void TMusicXmlReader::ReadTime()
{
    while (xml_.readNextStartElement()) {
        // Beats and beat type are checked and stored independently, so a bad one leaves the other
        // in effect. When a time element holds several pairs, the last usable values win.
        const bool beats = xml_.name() == u"beats";
        if (!beats && xml_.name() != u"beat-type") {
            xml_.skipCurrentElement();
            continue;
        }
        const QString text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
        const std::optional<int32_t> value = beats ? ParseBeats(text) : ParseInteger(text);
        if (beats && value && *value >= 1 && *value <= 255)
            beats_ = *value;
        else if (!beats && value && UsableBeatType(*value))
            beatType_ = *value;
        else
            Message(TMusicXmlIssue::BadTimeSignature, std::string(beats ? "Beats" : "A beat type") + " of " +
                                                          Quoted(text) + Where() + " cannot be used; ignored.");
    }
}

// A backup moves the position back, a forward on, by their duration.
void TMusicXmlReader::ReadMove(TPartCursor &c, bool forward)
{
    // Stays 0 when no usable duration is found, so the move then does nothing. An unreadable value
    // has already been reported by ReadNumberElement, so just the negative case is reported here.
    double duration = 0;
    while (xml_.readNextStartElement()) {
        if (xml_.name() != u"duration") {
            xml_.skipCurrentElement();
            continue;
        }
        if (const std::optional<double> value = ReadNumberElement(); value && *value >= 0)
            duration = *value;
        else if (value)
            NegativeDuration(*value, forward ? "forward" : "backup");
    }
    c.Position += forward ? duration : -duration;
    if (c.Position < 0) {
        Message(TMusicXmlIssue::BackupBeforeBar, "A backup" + Where() + " reaches before the measure's start; "
                                                                        "the position moves to its start.");
        c.Position = 0;
    }
    // A chord tone directly after a move starts at the new position, not at the note before the
    // move.
    c.ChordStart = c.Position;
}

TNoteData TMusicXmlReader::ReadNoteData()
{
    TNoteData note;
    while (xml_.readNextStartElement()) {
        // A view into the parser's current token. Branches that read further therefore go straight
        // to the next turn, and the skip below comes after the last comparison.
        const QStringView name = xml_.name();
        if (name == u"pitch") {
            ReadPitch(note);
            continue;
        }
        if (name == u"duration") {
            if (const std::optional<double> value = ReadNumberElement(); value && *value >= 0)
                note.Duration = value;
            else if (value)
                NegativeDuration(*value, "note");
            continue;
        }
        if (name == u"chord")
            note.Chord = true;
        else if (name == u"rest")
            note.Rest = true;
        else if (name == u"grace")
            note.Grace = true;
        xml_.skipCurrentElement();
    }
    return note;
}

void TMusicXmlReader::ReadPitch(TNoteData &note)
{
    while (xml_.readNextStartElement()) {
        if (xml_.name() == u"step") {
            note.HasStep = true;
            note.Step = xml_.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (xml_.name() == u"alter") {
            const std::optional<double> alter = ReadNumberElement();
            if (alter) {
                note.Alter = *alter;
                // The exact value is kept here: PlaceNote rounds it for the key, while AddText
                // looks at its sign.
                if (*alter != std::nearbyint(*alter))
                    Message(TMusicXmlIssue::Microtone, "An alteration of " + std::to_string(*alter) + " semitones" +
                                                           Where() + " is rounded to the nearest semitone.");
            }
        } else if (xml_.name() == u"octave") {
            note.Octave = ReadIntegerElement();
        } else {
            xml_.skipCurrentElement();
        }
    }
}

// A chord tone starts with the note before it and leaves the position where
// that note moved it. A grace note has no time of its own and is passed over.
void TMusicXmlReader::ReadNote(TPartCursor &c, bool melody)
{
    // The element is read whole before grace notes are dropped, so the parser stands behind it in
    // either case.
    const TNoteData note = ReadNoteData();
    if (note.Grace)
        return;
    if (note.Duration)
        c.Duration = *note.Duration;
    // A note of 24 at position 0 runs from 0 to 24 and moves the position to 24. A chord tone
    // after it starts again at 0, with its own duration if it has one, and the position stays at
    // 24.
    double from = c.Position;
    if (note.Chord) {
        from = c.ChordStart;
    } else {
        c.ChordStart = from;
        c.Position += c.Duration;
    }
    // A rest in the melody has already moved the position above, which is all it has to do.
    if (melody) {
        if (!note.Rest)
            PlaceNote(c, note, from, from + c.Duration);
        return;
    }
    AddText(c, note, from);
    if (printTrack_)
        printTrack_->Chords = true;
}

void TMusicXmlReader::PlaceNote(const TPartCursor &c, const TNoteData &note, double from, double to)
{
    if (!note.HasStep)
        return;
    // Octave 4 starts at key 60, so D with an alteration of 1 in octave 4 gives 2 + 1 + 60 = 63.
    // Halves round to even: 0.5 becomes 0 and 1.5 becomes 2.
    const int64_t key = StepToSemitone(note.Step) + int64_t(std::nearbyint(std::clamp(note.Alter, -1e6, 1e6))) +
                        (note.Octave ? (int64_t(*note.Octave) + 1) * 12 : 0);
    // Passed over without a message; a step C without octave and alteration arrives here as 0.
    if (key == 0)
        return;
    if (key < 0 || key > 127) {
        Message(TMusicXmlIssue::KeyOutOfRange,
                "A note of key " + std::to_string(key) + Where() + " lies outside the MIDI keys; skipped.");
        return;
    }
    int32_t on = 0, off = 0;
    // Both ends are checked, so a note that starts in the last bar but rings past it is left out
    // whole, not shortened. Ending exactly on the limit is allowed.
    if (!TickAt(c, from, on) || !TickAt(c, to, off)) {
        Message(TMusicXmlIssue::TickOutOfRange, "A note" + Where() + " lies beyond the song's last bar; skipped.");
        return;
    }
    // A note shorter than a tick keeps one tick.
    if (off <= on) {
        // A note without length on the limit itself has no room for the one tick it would be
        // given.
        if (on >= c.LastTick) {
            Message(TMusicXmlIssue::TickOutOfRange, "A note" + Where() + " lies beyond the song's last bar; skipped.");
            return;
        }
        off = on + 1;
    }
    TNoteCounterColl &notes = *part_->Notes;
    // From here the ticks count from the start of the part, as its note list does; lastNoteTick_
    // below adds the start again because it is a song tick.
    on -= part_->PartStart;
    off -= part_->PartStart;
    // The same key again in a chord (a unison of two voices): the note
    // sounds once, as long as the longer of the two.
    const TMidiMsg *onMsg = nullptr;
    const TMidiMsg *offMsg = nullptr;
    int32_t onTick = 0, offTick = 0;
    if (notes.FindNoteStartingAt(on, int(key), onMsg, offMsg, onTick, offTick) == 1) {
        // At equal length the note already there stays and nothing is counted.
        if (offTick >= off)
            return;
        notes.DeleteNoteAt(on, uint8_t(key));   // the longer takes the shorter's place
    }
    TMidiMsg *placedOn = nullptr;
    TMidiMsg *placedOff = nullptr;
    notes.PlaceNote(on, off, NoteOn, uint8_t(key), NoteVelocity, 0, 0, 0, placedOn, placedOff, true, nullptr,
                    nullptr);
    ++result_.NotesPlaced;
    lastNoteTick_ = std::max(lastNoteTick_, off + part_->PartStart);
}

// The step as written, then "#" or "b" for a raised or lowered step.
void TMusicXmlReader::AddText(const TPartCursor &c, const TNoteData &note, double at)
{
    if (!note.HasStep || note.Step.isEmpty())
        return;
    std::string text = ToText(note.Step);
    // The sign of the alteration decides, so 0.5, 1 and 2 all add a single "#". The octave plays
    // no part.
    if (note.Alter > 0)
        text += "#";
    else if (note.Alter < 0)
        text += "b";
    int32_t tick = 0;
    // Stricter than for a note's end: a text on the limit would already stand in the bar after the
    // last.
    if (!TickAt(c, at, tick) || tick >= c.LastTick) {
        Message(TMusicXmlIssue::TickOutOfRange, "A text" + Where() + " lies beyond the song's last bar; skipped.");
        return;
    }
    song_.KaraokeList.AddText(tick, 0, text, false);
    ++result_.TextsAdded;
}

// The tick of a position, rounded half to even; false beyond the last tick.
bool TMusicXmlReader::TickAt(const TPartCursor &c, double position, int32_t &tick) const
{
    // Position 3 with 2 divisions per quarter at 96 ticks is 144 ticks after the bar's start. The
    // whole distance is rounded, not each duration, so errors do not add up: with 5 divisions,
    // positions 1, 2 and 3 fall on 19, 38 and 58.
    const double ticks = double(c.Start) + std::nearbyint(position * ppq_ / c.Divisions);
    // Written as a negated condition so that NaN is refused as well as an infinite or too large
    // value; the cast below needs a value in range.
    if (!(ticks >= 0 && ticks <= c.LastTick))
        return false;
    tick = int32_t(ticks);
    return true;
}

void TMusicXmlReader::NegativeDuration(double value, const char *element)
{
    char text[32];
    // With %g a value of -24 reads "-24", where std::to_string would print six decimals.
    std::snprintf(text, sizeof text, "%g", value);
    Message(TMusicXmlIssue::BadNumber, std::string("A ") + element + " duration of " + text + Where() +
                                           " is below 0; ignored.");
}

std::optional<double> TMusicXmlReader::ReadNumberElement()
{
    // Copied because name() is a view into the current token, and the next call reads on.
    const QString element = xml_.name().toString();
    const QString text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
    std::optional<double> value = ParseNumber(text);
    // An empty result means the message has already been given, so callers need not report it
    // again. The element is consumed in either case.
    if (!value || *value < -1e12 || *value > 1e12) {
        Message(TMusicXmlIssue::BadNumber, "The " + FromQString(element) + " " + Quoted(text) + Where() +
                                               " is no usable number; ignored.");
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> TMusicXmlReader::ReadIntegerElement()
{
    const QString element = xml_.name().toString();
    const QString text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
    std::optional<int32_t> value = ParseInteger(text);
    // Used for octaves; the bound is far wider than any MIDI key needs, so PlaceNote can name the
    // key it refuses.
    if (!value || *value < -1000000 || *value > 1000000) {
        Message(TMusicXmlIssue::BadNumber, "The " + FromQString(element) + " " + Quoted(text) + Where() +
                                               " is no usable whole number; ignored.");
        return std::nullopt;
    }
    return value;
}

void TMusicXmlReader::Message(TMusicXmlIssue issue, std::string text)
{
    // Counts first and stores up to the limit, so the count also covers the messages that are
    // dropped.
    if (++issueCounts_[size_t(issue)] <= MessagesPerIssue)
        result_.Messages.push_back({issue, std::move(text)});
}

void TMusicXmlReader::SummarizeMessages()
{
    for (size_t i = 0; i < issueCounts_.size(); ++i) {
        const int further = issueCounts_[i] - MessagesPerIssue;
        // With 13 messages of a kind, 10 are stored and this line speaks of 3 further ones. It
        // goes straight into the list, since Message would count it as well.
        if (further > 0)
            result_.Messages.push_back({TMusicXmlIssue::MoreMessages,
                                        std::to_string(further) + " further messages about " +
                                            IssueName(TMusicXmlIssue(i)) + " are not listed."});
    }
}

bool TMusicXmlReader::ReportProgress(bool done)
{
    // The final report needs no size, so it is sent even for input of size 0.
    if (!progress_ || (!done && size_ <= 0))
        return true;
    // Multiplied before dividing, as integer division first would give 0 until the end. For byte
    // input the size counts bytes but the offset counts characters, so text with multi-byte
    // characters stays below 1000 until the final report.
    const int perMille = done ? 1000 : int(std::clamp<qint64>(xml_.characterOffset() * 1000 / size_, 0, 1000));
    // Reports go out when the value rises, so many short measures do not flood the callback.
    if (perMille <= lastPerMille_)
        return true;
    lastPerMille_ = perMille;
    if (!progress_(perMille)) {
        cancelled_ = true;
        return false;
    }
    return true;
}

// The reader of the bytes. Bytes meant as UTF-8 (no other encoding
// declared) that are not valid UTF-8 are decoded with replacement
// characters instead of ending the reading.
struct TXmlInput {
    // Held by pointer because QXmlStreamReader cannot be copied, while this struct is returned by
    // value.
    std::unique_ptr<QXmlStreamReader> Reader;
    qint64 Size = 0;
    bool Recoded = false;
};

bool DeclaresOtherEncoding(const QByteArray &bytes)
{
    // UTF-16 or UTF-32, with or without a byte order mark.
    if (bytes.startsWith("\xfe\xff") || bytes.startsWith("\xff\xfe") ||
        (bytes.size() > 1 && (bytes[0] == 0 || bytes[1] == 0)))
        return true;
    // XML without a declaration and without signs of UTF-16 or UTF-32 counts as UTF-8.
    if (!bytes.startsWith("<?xml"))
        return false;
    const QByteArray declaration = bytes.left(bytes.indexOf("?>")).toLower();
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return false;
    // Blanks are dropped and double quotes made single, so encoding = "UTF-8" becomes ='utf-8' and
    // one comparison covers the spellings.
    const QByteArray value = declaration.mid(at + 8).replace(' ', "").replace('"', '\'');
    return !value.startsWith("='utf-8'") && !value.startsWith("='utf8'");
}

TXmlInput OpenInput(const QByteArray &bytes)
{
    TXmlInput input;
    // Stateless, so a character cut off at the end of the bytes counts as an error and is not held
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // The decoded text is used just for damaged UTF-8. In other cases the parser gets the raw
    // bytes and follows the declared encoding itself.
    if (utf8.hasError() && !DeclaresOtherEncoding(bytes)) {
        input.Reader = std::make_unique<QXmlStreamReader>(text);
        input.Size = text.size();
        input.Recoded = true;
    } else {
        input.Reader = std::make_unique<QXmlStreamReader>(bytes);
        input.Size = bytes.size();
    }
    return input;
}

TMusicXmlImport Import(const QByteArray &bytes, const TMusicXmlProgress &onProgress)
{
    TMusicXmlImport result;
    result.Song = std::make_unique<TTapeSong>(NewSongName);
    TXmlInput input = OpenInput(bytes);
    if (input.Recoded)
        result.Messages.push_back({TMusicXmlIssue::NotUtf8, "The file holds bytes that are not UTF-8; they are "
                                                            "read as unknown characters (\"?\")."});
    TMusicXmlReader(*input.Reader, input.Size, result, onProgress).Run();
    // The song is gone after a cancel, and the resolution then keeps its default.
    if (result.Song)
        result.Resolution = result.Song->ppQTickerRes;
    return result;
}

bool Probe(const QByteArray &bytes, std::string &description)
{
    TXmlInput input = OpenInput(bytes);
    QXmlStreamReader &xml = *input.Reader;
    const bool score = xml.readNextStartElement() && xml.name() == u"score-timewise";
    description = score ? ProbeSuccess : ProbeFailure;
    return score;
}

QByteArray BytesOf(std::span<const uint8_t> bytes)
{
    // Wraps the caller's memory without copying it. The buffer must stay valid until the import or
    // probe returns; both finish their reading before that.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

}   // namespace

namespace {

// The file opened for reading; false with the reason when it cannot be.
bool OpenScoreFile(const std::string &fileName, int64_t maxBytes, QFile &file, std::string &reason)
{
    try {
        int64_t size = 0;
        // The descriptor passes to the QFile when open succeeds, and AutoCloseHandle then closes
        // it with the file. When open fails it still belongs to this function and is closed here.
        const int fd = OpenRegularFile(fileName, maxBytes, size);
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            reason = FromQString(file.errorString());
            return false;
        }
        return true;
    } catch (const SonaviaError &e) {
        reason = e.what();
        return false;
    }
}

} // namespace

TMusicXmlImport ImportMusicXML(const std::string &fileName, const TMusicXmlProgress &onProgress)
{
    QFile file;
    std::string reason;
    QByteArray bytes;
    if (OpenScoreFile(fileName, MaxMusicXmlFileBytes, file, reason)) {
        // Reading can fail after a successful open, so the test below looks at the reason and not
        // at the result of opening.
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            reason = "\"" + fileName + "\": " + FromQString(file.errorString());
    }
    if (!reason.empty()) {
        TMusicXmlImport result;
        // Even a file that cannot be read yields a song with cleared score texts, so callers find
        // a null song after a cancel but not here.
        result.Song = std::make_unique<TTapeSong>(NewSongName);
        result.Song->EnsureScoreData();
        result.Song->GetScoreData(0)->PrintSection->ClearTexts();
        result.Messages.push_back({TMusicXmlIssue::NotFound, "The file cannot be read: " + reason});
        return result;
    }
    return Import(bytes, onProgress);
}

TMusicXmlImport ImportMusicXMLBytes(std::span<const uint8_t> bytes, const TMusicXmlProgress &onProgress)
{
    // The size limit for files does not apply to bytes already in memory.
    return Import(BytesOf(bytes), onProgress);
}

bool ProbeMusicXML(std::span<const uint8_t> bytes, std::string &description)
{
    return Probe(BytesOf(bytes), description);
}

bool ProbeMusicXMLFile(const std::string &fileName, std::string &description)
{
    // The root element stands near the start; a document type may come first.
    constexpr qint64 ProbeBytes = 1 << 16;
    QFile file;
    std::string reason;
    if (!OpenScoreFile(fileName, AnyFileSize, file, reason)) {
        description = ProbeFailure;
        return false;
    }
    // The cut may fall inside an element or a character. That does not matter, because Probe stops
    // at the root's start tag; a root beyond these bytes counts as no score.
    return Probe(file.read(ProbeBytes), description);
}
