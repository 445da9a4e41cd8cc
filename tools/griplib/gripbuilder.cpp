/*
 * Turns a text table of chord shapes into grips for each root and writes them as a library file.
 * ReadGripTable parses the table, BuildGrips makes and checks the fingerings and arranges them by
 * root, family and classification index, and WriteGripLibraryFile stores them in that order. A
 * fingering is a list of frets by string, -1 for silent and 0 for open, which GripObject turns
 * into marks. Faults in the table's syntax throw; shapes or names that do not fit their chord are
 * collected as problems while the build goes on.
 */
#include "gripbuilder.h"

#include "foundation/filetypes.h"
#include "foundation/stream.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

constexpr int HighestFret = 15;
constexpr int HighestPosition = 13;   // the last position numeral
constexpr int WindowFrets = 4;
constexpr int MaxFingers = 4;
// Limits the grips derived from the base chord, for one slash type on one root; grips written for
// that type in the table come on top.
constexpr size_t SlashGripsPerRoot = 2;

int PitchClass(int v)
{
    // The second modulo folds negative values too: -3 % 12 is -3 in C++, and the sum gives 9.
    return ((v % 12) + 12) % 12;
}

int NoteOfName(const std::string &name)
{
    // Reads both H and B as 11, and Bb as 10. RootName writes only H.
    static const std::map<std::string, int> notes = {
        {"C", 0}, {"C#", 1}, {"Db", 1}, {"D", 2},  {"D#", 3}, {"Eb", 3},  {"E", 4},  {"F", 5},
        {"F#", 6}, {"Gb", 6}, {"G", 7}, {"G#", 8}, {"Ab", 8}, {"A", 9}, {"A#", 10}, {"Bb", 10},
        {"H", 11}, {"B", 11}};
    auto it = notes.find(name);
    if (it == notes.end())
        throw std::runtime_error("unknown note name " + name);
    return it->second;
}

std::vector<int> ParseFrets(const std::string &text)
{
    // The first character belongs to the first string of the tuning. "x32010" becomes -1, 3, 2, 0,
    // 1, 0, and "(10)" stands for a single string. A bracket without a number makes stoi throw,
    // which ReadGripTable reports with the line.
    std::vector<int> frets;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'x' || c == 'X')
            frets.push_back(-1);
        else if (c == '(') {   // a two-digit fret: (10)
            const size_t end = text.find(')', i);
            if (end == std::string::npos)
                throw std::runtime_error("unclosed fret in " + text);
            frets.push_back(std::stoi(text.substr(i + 1, end - i - 1)));
            // Stands on the closing bracket, so the loop's step moves past it.
            i = end;
        } else if (c >= '0' && c <= '9')
            frets.push_back(c - '0');
        else
            throw std::runtime_error("bad fret in " + text);
    }
    return frets;
}

std::string Unquote(const std::string &text)
{
    // The table is read word by word, and an empty suffix could not be seen as a word; it is
    // written as two quotes and becomes empty here.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Returns null for an unknown id. The pointer goes into table.Types and is lost when that vector
// grows, so use it before adding a type.
const TChordType *FindType(const TGripTable &table, const std::string &id)
{
    for (const TChordType &type : table.Types)
        if (type.Id == id)
            return &type;
    return nullptr;
}

// ---- Checking a fingering ----------------------------------------------------

struct TWindow {
    int Position = 1;   // 1: the nut is shown
    bool Valid = false;
};

TWindow WindowOf(const std::vector<int> &frets)
{
    // With no fret above 4 the window starts at the nut, even if the lowest finger is at fret 2 or
    // 3. Otherwise it starts at the lowest finger: frets 5 to 8 fit at position 5, while 1 to 5
    // are one too wide. A valid window at position 1 therefore always shows the nut, which
    // GripObject relies on. When nothing is fretted, hi is 0 and lo is not used.
    int lo = 99, hi = 0;
    for (int f : frets)
        if (f > 0) {
            lo = std::min(lo, f);
            hi = std::max(hi, f);
        }
    TWindow w;
    if (hi <= WindowFrets) {
        w.Valid = true;
        return w;
    }
    w.Valid = hi - lo < WindowFrets && hi <= HighestFret && lo <= HighestPosition;
    w.Position = lo;
    return w;
}

int LastSounding(const std::vector<int> &frets)
{
    for (int s = int(frets.size()) - 1; s >= 0; --s)
        if (frets[size_t(s)] >= 0)
            return s;
    return -1;
}

// Fingers: one per fretted string above the barre, except that strings of
// one fret that run up to the highest sounding string take one finger (a
// partial barre); the barre takes one more.
int FingersNeeded(const TFingering &g)
{
    // Example: in "x02220" the three strings at fret 2 stop short of the last sounding string,
    // which is open, so they take three fingers. In "x0222x" they reach it and take one.
    const int last = LastSounding(g.Frets);
    int fingers = g.BarreFret > 0 ? 1 : 0;
    int s = 0;
    const int n = int(g.Frets.size());
    while (s < n) {
        const int f = g.Frets[size_t(s)];
        // Strings held by the barre are already paid for. A string at the same fret outside the
        // barre still needs a finger.
        if (f <= 0 || (g.BarreFret > 0 && f == g.BarreFret && g.Barred[size_t(s)])) {
            ++s;
            continue;
        }
        int end = s;
        while (end + 1 < n && g.Frets[size_t(end + 1)] == f)
            ++end;
        fingers += end == last ? 1 : end - s + 1;
        s = end + 1;
    }
    return fingers;
}

// Intervals are semitones above the root, folded to 0 to 11, so doubled notes count once. frets
// must not be longer than tuning; FingeringsOf turns away shapes of another length.
std::set<int> Intervals(const std::vector<int> &frets, const std::vector<int> &tuning, int root)
{
    std::set<int> result;
    for (size_t s = 0; s < frets.size(); ++s)
        if (frets[s] >= 0)
            result.insert(PitchClass(tuning[s] + frets[s] - root));
    return result;
}

// Compares pitches, not string numbers, so it also holds for a tuning whose first string is not
// the lowest. Gives -1 when nothing sounds.
int LowestInterval(const std::vector<int> &frets, const std::vector<int> &tuning, int root)
{
    int lowest = 999, interval = -1;
    for (size_t s = 0; s < frets.size(); ++s)
        if (frets[s] >= 0 && tuning[s] + frets[s] < lowest) {
            lowest = tuning[s] + frets[s];
            interval = PitchClass(lowest - root);
        }
    return interval;
}

// Empty when the grip sounds the chord; else what is wrong with it.
std::string CheckChord(const TGripTable &table, const TChordType &type, const TFingering &g, int root,
                       int bassInterval)
{
    // The tests run in order and the first failure is the one returned, so a grip with several
    // faults shows one at a time.
    const std::set<int> sounding = Intervals(g.Frets, table.Tuning, root);
    if (sounding.size() < 2)
        return "fewer than two notes";
    // Without a bass bassInterval is -1, which matches no interval, since these start at 0.
    for (int i : sounding) {
        const bool known = std::count(type.Required.begin(), type.Required.end(), i) ||
                           std::count(type.Optional.begin(), type.Optional.end(), i) || i == bassInterval;
        if (!known)
            return "sounds interval " + std::to_string(i) + " that the chord has not";
    }
    for (int i : type.Required)
        if (!sounding.count(i))
            return "lacks interval " + std::to_string(i);
    // Tables marked nobass may have any chord note at the bottom; the tests for notes, fingers and
    // span still apply.
    if (!table.NoBass) {
        const int wanted = bassInterval >= 0 ? bassInterval : 0;
        if (LowestInterval(g.Frets, table.Tuning, root) != wanted)
            return "lowest note is not the " + std::string(bassInterval >= 0 ? "bass" : "root");
    }
    if (FingersNeeded(g) > MaxFingers)
        return "needs more than four fingers";
    if (!WindowOf(g.Frets).Valid)
        return "spans more than four frets";
    return {};
}

std::string FretText(const std::vector<int> &frets)
{
    std::string text;
    // Writes the form that ParseFrets reads, so a grip shown in a problem can be copied back into
    // the table.
    for (int f : frets)
        text += f < 0 ? "x" : f >= 10 ? "(" + std::to_string(f) + ")" : std::to_string(f);
    return text;
}

// The shape moved by delta frets; false when it leaves the fretboard or its
// barre would cover a string that is not played.
bool MoveShape(const TGripShape &shape, int delta, TFingering &g)
{
    // Starts from an empty fingering. When the result is false, g is only partly filled and must
    // be dropped.
    g = TFingering{};
    g.Moved = delta != 0;
    g.Barred.assign(shape.Frets.size(), false);
    for (int f : shape.Frets) {
        // Silent strings stay silent and are not moved. An open string moved down would fall below
        // 0, so a shape with open strings can go up only.
        const int moved = f < 0 ? -1 : f + delta;
        if (f >= 0 && (moved < 0 || moved > HighestFret))
            return false;
        g.Frets.push_back(moved);
    }
    // Without an upward move there is no barre: either the shape stays as written, or it moved
    // down and so had no open string.
    if (delta <= 0)
        return true;
    // The open strings of the shape become the barre.
    std::vector<int> open;
    for (size_t s = 0; s < shape.Frets.size(); ++s)
        if (shape.Frets[s] == 0)
            open.push_back(int(s));
    // A single open string needs no barre; it has become an ordinary fretted string.
    if (open.size() < 2)
        return true;
    // Example: "022100" moved up by 1 becomes 1 3 3 2 1 1 with a barre at fret 1 from string 0 to
    // 5. FingersNeeded counts one for the barre, two for the pair at fret 3 and one for fret 2,
    // four in all.
    g.BarreFret = delta;
    g.BarreFirst = open.front();
    g.BarreLast = open.back();
    // Strings between the ends are marked even where a finger presses a higher fret; a silent one
    // among them rules the shape out.
    for (int s = g.BarreFirst; s <= g.BarreLast; ++s) {
        if (g.Frets[size_t(s)] < 0)
            return false;
        g.Barred[size_t(s)] = true;
    }
    return true;
}

std::vector<TFingering> FingeringsOf(const TGripTable &table, const TChordType &type, int root,
                                     std::vector<std::string> &problems)
{
    std::vector<TFingering> own, moved;
    // Compares frets alone, so when two shapes lead to the same grip the first one accepted stays.
    auto known = [&](const TFingering &g) {
        for (const auto *list : {&own, &moved})
            for (const TFingering &h : *list)
                if (h.Frets == g.Frets)
                    return true;
        return false;
    };
    for (const TGripShape &shape : table.Shapes) {
        if (shape.Type != type.Id)
            continue;
        if (shape.Frets.size() != table.Tuning.size()) {
            problems.push_back(type.Id + " " + FretText(shape.Frets) + ": wrong number of strings");
            continue;
        }
        // d is the way up in semitones, 0 to 11, and d - 12 reaches the same root going down. A
        // shape on A (9) wanted for G (7) gives d = 10 and is tried at +10 and -2. A shape without
        // "move" serves its own root only.
        const int d = PitchClass(root - shape.Root);
        std::vector<int> deltas;
        if (d == 0)
            deltas.push_back(0);
        else if (shape.Move)
            deltas = {d, d - 12};
        for (int delta : deltas) {
            TFingering g;
            if (!MoveShape(shape, delta, g) || known(g))
                continue;
            const std::string wrong = CheckChord(table, type, g, root, type.BassInterval);
            if (!wrong.empty()) {
                // A moved shape may leave the fretboard or the hand; the
                // shape as written must be right.
                if (delta == 0)
                    problems.push_back(RootName(root) + type.Suffix + " " + FretText(g.Frets) + ": " + wrong);
                continue;
            }
            (delta == 0 ? own : moved).push_back(g);
        }
    }
    // Grips written for this root stay in front in table order. Moved ones follow from the nut
    // upward, and the stable sort keeps table order at equal positions.
    std::stable_sort(moved.begin(), moved.end(), [](const TFingering &a, const TFingering &b) {
        return WindowOf(a.Frets).Position < WindowOf(b.Frets).Position;
    });
    own.insert(own.end(), moved.begin(), moved.end());
    return own;
}

// The base grips with the bass under them: on the string below the lowest
// sounding one (or the one below that), or in place of a doubled root on
// the lowest string.
std::vector<TFingering> SlashFingerings(const TGripTable &table, const TChordType &slash, const TChordType &base,
                                        const std::vector<TFingering> &baseGrips, int root)
{
    std::vector<TFingering> result;
    const int bass = PitchClass(root + slash.BassInterval);
    // The bass is let in as an optional note of a copy of the base type, whose required notes must
    // all still sound.
    TChordType allowed = base;
    allowed.Optional.push_back(slash.BassInterval);
    for (const TFingering &g : baseGrips) {
        if (result.size() >= SlashGripsPerRoot)
            break;
        // No string is set aside for a bass here, so the base grips are taken unchanged, two at
        // most.
        if (table.NoBass) {
            result.push_back(g);
            continue;
        }
        // The base grips have passed CheckChord and sound at least two notes, so low is never -1
        // here and can index Barred below.
        const int low = [&] {
            for (size_t s = 0; s < g.Frets.size(); ++s)
                if (g.Frets[s] >= 0)
                    return int(s);
            return -1;
        }();
        // Strings below the grip are tried first, because they leave its notes alone. The lowest
        // sounding string is given up last, and not when the barre holds it.
        std::vector<int> strings = {low - 1, low - 2};
        if (!(g.BarreFret > 0 && g.Barred[size_t(low)]))
            strings.push_back(low);
        for (int s : strings) {
            if (s < 0)
                continue;
            bool placed = false;
            // The bass is tried at its lowest fret and an octave higher: G (7) on a string tuned
            // to E (4) gives 3, then 15. With C as "x32010" the first makes "332010". Frets beyond
            // the neck are turned down by CheckChord through WindowOf.
            for (int fret : {PitchClass(bass - table.Tuning[size_t(s)]), PitchClass(bass - table.Tuning[size_t(s)]) + 12}) {
                TFingering h = g;
                h.Frets[size_t(s)] = fret;
                // A bass fretted behind the barre cannot be held; an open bass string is still
                // allowed through.
                if (h.BarreFret > 0 && fret > 0 && fret < h.BarreFret)
                    continue;
                if (h.BarreFret > 0 && fret == h.BarreFret && s == h.BarreFirst - 1) {
                    h.BarreFirst = s;   // the barre reaches the bass string too
                    h.Barred[size_t(s)] = true;
                }
                // The root is asked for by itself, since replacing the lowest string may have
                // removed the last one.
                if (CheckChord(table, allowed, h, root, slash.BassInterval).empty() &&
                    Intervals(h.Frets, table.Tuning, root).count(0)) {
                    result.push_back(h);
                    placed = true;
                    break;
                }
            }
            if (placed)
                break;
        }
    }
    return result;
}

std::unique_ptr<TGitiObject> GripObject(const TGripTable &table, const std::string &name, int root, int family,
                                        const TFingering &g)
{
    auto grip = std::make_unique<TGitiObject>();
    grip->Name = name;
    grip->Root = uint8_t(root);
    grip->Family = uint8_t(family);
    // The window decides frame and rows together, so both must come from the same WindowOf result.
    const TWindow w = WindowOf(g.Frets);
    const bool nut = w.Position == 1;
    grip->FrameKind = nut ? table.NutFrame : table.OpenFrame;
    // Row 1 is the first fret of the window; the position numeral (row
    // nibble 0) stands beside it. Open and silent strings are marked in row 1
    // by the ring and the cross, which the font draws above the frame.
    grip->Fret = nut ? 1 : uint8_t(w.Position);
    // Rows count from 1: in a window at position 5, fret 7 is row 3.
    auto row = [&](int fret) { return fret - w.Position + 1; };
    // Three bytes an entry: string counted from 1, row, mark. Six strings and a barre make at most
    // 21 bytes. The barre's mark grows with its length: from string 0 to 5 it is gmBarre1 + 4.
    std::string entries;
    auto add = [&entries](int string, int row, int mark) {
        entries += char(string);
        entries += char(row);
        entries += char(mark);
    };
    for (size_t s = 0; s < g.Frets.size(); ++s) {
        const int f = g.Frets[s];
        if (f < 0)
            add(int(s) + 1, 1, gmCross);
        else if (f == 0)
            add(int(s) + 1, 1, gmRing);
        else
            add(int(s) + 1, row(f), gmDot);
    }
    // The arch starts five units right of its string's mark origin, which
    // the music font places one string spacing left of the string: the
    // entry names the string after the first barred one.
    if (g.BarreFret > 0)
        add(g.BarreFirst + 2, row(g.BarreFret), gmBarre1 + (g.BarreLast - g.BarreFirst) - 1);
    // The test uses >= so that at least one byte of the array stays as it was after the copied
    // entries.
    if (entries.size() >= GripArraySize)
        throw std::runtime_error(name + ": too many grip entries");
    std::copy(entries.begin(), entries.end(), grip->Grip.begin());
    return grip;
}

// A type with interval 4 in the bass and no suffix gives "C/E" on root 0.
std::string ChordName(const TChordType &type, int root)
{
    std::string name = RootName(root) + type.Suffix;
    if (type.BassInterval >= 0)
        name += "/" + RootName(PitchClass(root + type.BassInterval));
    return name;
}

}  // namespace

// Takes any number and folds it to 0 to 11. The same spellings go to ParseChordSymbol through
// ChordName, so a change here also changes what the parser is asked to read.
std::string RootName(int root)
{
    static const char *const names[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "H"};
    return names[PitchClass(root)];
}

// Each line starts with a key word; blank lines and those starting with # are skipped. Types must
// stand above the slash and grip lines that name them. The tuning may come later, as string counts
// are compared only in FingeringsOf.
TGripTable ReadGripTable(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    TGripTable table;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#')
            continue;
        try {
            if (key == "instrument") {
                std::string nut, open, flag;
                words >> table.Instrument >> nut >> open >> flag;
                // at() throws when the word is missing, and the catch below turns that into a
                // message with path and line.
                table.NutFrame = uint8_t(nut.at(0));
                table.OpenFrame = uint8_t(open.at(0));
                table.NoBass = flag == "nobass";
            } else if (key == "tuning") {
                int pitch;
                while (words >> pitch)
                    table.Tuning.push_back(pitch);
            } else if (key == "type") {
                TChordType type;
                std::string suffix, interval;
                words >> type.Id >> suffix >> type.Family >> type.Index;
                type.Suffix = Unquote(suffix);
                // A question mark makes an interval optional: "0 4 7?" requires 0 and 4 and allows
                // 7.
                while (words >> interval) {
                    if (interval.back() == '?')
                        type.Optional.push_back(std::stoi(interval.substr(0, interval.size() - 1)));
                    else
                        type.Required.push_back(std::stoi(interval));
                }
                table.Types.push_back(type);
            } else if (key == "slash") {
                TChordType type;
                std::string suffix;
                words >> type.Id >> type.Base >> type.BassInterval >> suffix >> type.Family >> type.Index;
                type.Suffix = Unquote(suffix);
                const TChordType *base = FindType(table, type.Base);
                if (!base)
                    throw std::runtime_error("unknown base type " + type.Base);
                // The bass is not added to these lists; CheckChord takes it apart from them. base
                // is read before push_back, which may move the types it points into.
                type.Required = base->Required;
                type.Optional = base->Optional;
                table.Types.push_back(type);
            } else if (key == "grip") {
                TGripShape shape;
                std::string root, frets, flag;
                words >> shape.Type >> root >> frets >> flag;
                if (!FindType(table, shape.Type))
                    throw std::runtime_error("unknown type " + shape.Type);
                shape.Root = NoteOfName(root);
                shape.Frets = ParseFrets(frets);
                shape.Move = flag == "move";
                table.Shapes.push_back(shape);
            } else {
                throw std::runtime_error("unknown key " + key);
            }
        } catch (const std::exception &e) {
            throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    // The upper limit also keeps the barre marks within five lengths and the entries of a grip
    // few.
    if (table.Tuning.empty() || table.Tuning.size() > 6)
        throw std::runtime_error(path + ": a tuning of one to six strings is needed");
    return table;
}

// Works root by root: first the fingerings of all types, then the families laid out as slots. The
// order of the result carries meaning, so a grip added or left out in the middle shifts those
// behind it.
std::vector<std::unique_ptr<TGitiObject>> BuildGrips(const TGripTable &table, std::vector<std::string> &problems)
{
    std::vector<std::unique_ptr<TGitiObject>> grips;
    for (int root = 0; root < GripRoots; ++root) {
        std::map<std::string, std::vector<TFingering>> byType;
        for (const TChordType &type : table.Types) {
            // The parser and the classification decide the cell; the table must agree.
            std::string text = ChordName(type, root);
            TChordSymbolRec rec;
            std::string name = text;
            // "C#5" reads as C with a raised fifth; the power chord of C sharp
            // is written "C#p" to the parser.
            if (type.Suffix == "5" && text.size() > 1 && (text[1] == '#' || text[1] == 'b'))
                name = text.substr(0, 2) + "p";
            // A type whose name cannot be read gets no fingerings for this root, and neither does
            // a chord over a bass have base grips to build on then.
            if (!ParseChordSymbol(rec, name, true)) {
                problems.push_back(text + ": not a chord name");
                continue;
            }
            // A mismatch is only reported; the grips are still filed under the table's family and
            // index. A negative index in the table means that no index is expected.
            const TGripClass c = ClassifyChordForGrip(rec);
            if (c.Root != root || c.Family != type.Family || (c.Index != type.Index && type.Index >= 0))
                problems.push_back(text + ": classified as family " + std::to_string(c.Family) + " index " +
                                   std::to_string(c.Index));
            if (type.BassInterval < 0)
                byType[type.Id] = FingeringsOf(table, type, root, problems);
            else {
                // Grips written for the chord over its bass come first.
                std::vector<TFingering> grips = FingeringsOf(table, type, root, problems);
                // Needs the base type's fingerings from an earlier turn of this loop; the reader
                // makes sure that a base stands above its slash types. Grips equal to a written
                // one are left out.
                for (TFingering &g : SlashFingerings(table, type, *FindType(table, type.Base), byType[type.Base], root))
                    if (std::none_of(grips.begin(), grips.end(), [&](const TFingering &h) { return h.Frets == g.Frets; }))
                        grips.push_back(g);
                byType[type.Id] = grips;
            }
            // A chord over a bass without grips is no problem, because its base chord's grip can
            // fill the slot below.
            if (byType[type.Id].empty() && type.BassInterval < 0)
                problems.push_back(text + ": no grip");
        }
        for (int family = 0; family < GripFamilies; ++family) {
            // Both pointers lead into data that must stay put while a family is laid out: the
            // types of the table and the vectors in byType.
            struct TItem {
                const TChordType *Type;
                const TFingering *Grip;
            };
            std::vector<TItem> items;
            std::vector<const TChordType *> primary;
            for (const TChordType &type : table.Types) {
                if (type.Family != family)
                    continue;
                for (const TFingering &g : byType[type.Id])
                    items.push_back({&type, &g});
                // Only types that have a grip can claim an index, and the first such type in the
                // table keeps it.
                if (type.Index >= 0 && !byType[type.Id].empty()) {
                    if (primary.size() <= size_t(type.Index))
                        primary.resize(size_t(type.Index) + 1, nullptr);
                    if (!primary[size_t(type.Index)])
                        primary[size_t(type.Index)] = &type;
                }
            }
            // A chord over a bass without a grip of its own is played as its
            // base chord; every index of such a family gets a grip.
            const TChordType *slashBase = nullptr;
            // Slash types raise the last index even without a grip: if the grips reach index 1 and
            // a slash type has index 5, the family gets six slots.
            int lastIndex = int(primary.size()) - 1;
            for (const TChordType &type : table.Types)
                if (type.Family == family && type.BassInterval >= 0) {
                    slashBase = FindType(table, type.Base);
                    lastIndex = std::max(lastIndex, type.Index);
                }
            // A family with neither a grip of its own nor a base chord that has one adds nothing
            // for this root.
            if (items.empty() && !(slashBase && !byType[slashBase->Id].empty()))
                continue;
            primary.resize(size_t(lastIndex) + 1, nullptr);
            std::vector<bool> used(items.size(), false);
            auto take = [&](size_t i) {
                used[i] = true;
                grips.push_back(GripObject(table, ChordName(*items[i].Type, root), root, family, *items[i].Grip));
            };
            // Slot k holds the first grip of the chord that the classification
            // sends to index k; an index without one gets the base chord's grip
            // (chords over a bass) or another grip of slot 0.
            for (size_t k = 0; k < primary.size(); ++k) {
                if (!primary[k] && slashBase) {
                    grips.push_back(GripObject(table, ChordName(*slashBase, root), root, family,
                                               byType[slashBase->Id].front()));
                    continue;
                }
                const TChordType *wanted = primary[k] ? primary[k] : primary[0];
                size_t pick = items.size();
                for (size_t i = 0; i < items.size() && pick == items.size(); ++i)
                    if (items[i].Type == wanted && !used[i])
                        pick = i;
                // The wanted chord has no grip left and the slot has no chord of its own, so the
                // first unused grip of the family goes in.
                if (pick == items.size() && !primary[k]) {
                    for (size_t i = 0; i < items.size() && pick == items.size(); ++i)
                        if (!used[i])
                            pick = i;
                }
                // The slot has to be filled even by repeating item 0, or later slots would move
                // down by one. items is not empty here: without items all slots take the base
                // chord's grip above.
                if (pick == items.size())
                    pick = 0;
                take(pick);
            }
            // What is left follows behind the slots, so further grips of a chord do not disturb
            // the index positions.
            for (size_t i = 0; i < items.size(); ++i)
                if (!used[i])
                    take(i);
        }
    }
    return grips;
}

void WriteGripLibraryFile(const std::string &path, const std::vector<std::unique_ptr<TGitiObject>> &grips)
{
    // The count is stored in 16 bits, and a larger one would lose its upper part in the cast
    // below.
    if (grips.size() > 0xFFFF)
        throw std::runtime_error("too many grips");
    TFileStream stream(path, TFileStream::Create);
    {
        // The block makes sure that the writer is flushed and gone before Commit. Writer and
        // header must name the same format, 3.
        ValueWriter writer(stream, TFileFormat::Of(3));
        TFileHeader header(uint8_t(ftGuitarLibrary), 3);
        header.Name = "Grips";
        header.Comment = " ";
        header.WriteTo(writer);
        writer.WriteWord(0);
        TWoxList::WriteHeaderCount(writer, uint16_t(grips.size()));
        for (const auto &grip : grips)
            WriteGripRecord(writer, *grip);
        writer.Flush();
    }
    // Comes last, so an exception while writing leaves the stream uncommitted.
    stream.Commit();
}
