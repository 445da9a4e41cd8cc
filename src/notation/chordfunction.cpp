/*
 * Estimates the key of a song while stepping through its chords and gives the chord records a
 * function code relative to that key. AnalyseChordFunction parses the text, guesses a code from
 * the chord alone, tests the chord against the tonic and the candidate, and falls back on the root
 * distance to the previous chord. The caller's two tonics and previous record are the state
 * carried between steps, so chords must arrive in song order. Later stages overwrite codes set by
 * earlier ones, in the previous record too.
 */
#include "notation/chordfunction.h"

namespace {

int32_t PitchClass(int32_t value)
{
    // The remainder keeps the sign of its left side, so 12 is added before the second one: -1
    // gives 11.
    return ((value % 12) + 12) % 12;
}

bool PlainOrNoNinth(const TChordSymbolRec &rec)
{
    return !rec.HasNinth || rec.NinthAlteration == 0;
}

bool Lowered(const TChordSymbolRec &rec)
{
    return rec.FifthAlteration < 0;
}

int32_t Distance(int32_t tonic, const TChordSymbolRec &rec)
{
    return SemitoneDistance(tonic, PitchClass(rec.Root));
}

// Takes the chord with the lowered fifth as standing 11 semitones above the tonic and computes the
// tonic from the other chord's degree. Am to Hm7b5 is distance 2, so 9 - 9 = 0, which is C. Other
// distances leave NoTonic.
int32_t MinorPairWithLoweredFifth(TChordSymbolRec &p, TChordSymbolRec &c, int32_t distance)
{
    int32_t tonic = NoTonic;
    const bool pLow = Lowered(p), cLow = Lowered(c);
    if (distance == 2 && cLow) {
        if (!pLow)
            p.FunctionCode = 7;
        tonic = WrapSemitone(p.Root - 9);
    } else if (distance == 3 && pLow) {
        if (!cLow)
            c.FunctionCode = 3;
        tonic = WrapSemitone(c.Root - 2);
    } else if (distance == 5 && pLow) {
        if (!cLow)
            c.FunctionCode = 4;
        tonic = WrapSemitone(c.Root - 4);
    } else if (distance == 7 && cLow) {
        if (!pLow)
            p.FunctionCode = 4;
        tonic = WrapSemitone(p.Root - 4);
    } else if (distance == 10 && pLow) {
        if (!cLow)
            c.FunctionCode = 7;
        tonic = WrapSemitone(c.Root - 9);
    }
    // Runs last so that a lowered fifth ends with code 9 whatever the distance was, even when no
    // tonic was found.
    if (pLow)
        p.FunctionCode = 9;
    if (cLow)
        c.FunctionCode = 9;
    return tonic;
}

}  // namespace

int32_t SemitoneDistance(int32_t a, int32_t b)
{
    return PitchClass(b - a);
}

int32_t WrapSemitone(int32_t x)
{
    // One octave of correction is enough for a parsed root less a degree offset: roots run from -1
    // (Cb) to 12 (H#) and offsets up to 11. NoTonic (99) passes through unchanged.
    if (x >= 12 && x <= 23)
        return x - 12;
    if (x >= -12 && x <= -1)
        return x + 12;
    return x;
}

uint8_t ChordFunctionGuess(const TChordSymbolRec &rec, int32_t tonic)
{
    if (rec.Minor) {
        // The parser stores a diminished chord as minor with a lowered fifth, so it is caught
        // here.
        if (rec.FifthAlteration != 0)
            return rec.Diminished ? 15 : 8;
        if (rec.HasNinth && rec.NinthAlteration != 0)
            return 4;
        if (tonic == NoTonic)
            return 7;
        switch (Distance(tonic, rec)) {
        case 4: return rec.HasNinth ? 3 : 0;
        case 9: return 7;
        default: return 3;
        }
    }
    if (rec.Seventh) {
        if (rec.HasNinth && rec.NinthAlteration < 0)
            return 10;
        if (rec.HasNinth && rec.NinthAlteration > 0)
            return 13;
        return rec.HasEleventh ? 11 : 6;
    }
    if (rec.MajorSeventh) {
        if (rec.HasEleventh && rec.EleventhAlteration > 0)
            return 5;
        return rec.Root == 0 ? 1 : 5;
    }
    if (tonic == NoTonic)
        return rec.Sus4 ? 6 : 1;
    // The && binds before the ?:, so a sus4 chord gets 6 even at distance 5.
    return (Distance(tonic, rec) == 5 || rec.Sixth) && !rec.Sus4 ? 5 : 6;
}

int32_t TonicFromFunction(int32_t tonic, const TChordSymbolRec &rec)
{
    if (tonic != NoTonic)
        return 0;
    int32_t offset = 0;
    // The offset is the number of semitones from the tonic up to the chord. Dm7 as the first chord
    // is guessed as 7, so 2 - 9 = -7, wrapped to 5 (F); later chords can correct this.
    switch (rec.FunctionCode) {
    case 3: offset = 2; break;
    case 4: case 10: offset = 4; break;
    case 5: offset = 5; break;
    case 6: case 11: case 13: offset = 7; break;
    case 7: offset = 9; break;
    case 8: case 9: offset = 11; break;
    default: offset = 0; break;
    }
    return WrapSemitone(rec.Root - offset);
}

void AlteredFunctionCode(TChordSymbolRec &rec)
{
    // The tests do not exclude one another and a later one overwrites an earlier one, so their
    // order is a ranking: 7b9#5 first gets 10 and ends with 12. Without an alteration the old code
    // stays.
    if (rec.HasNinth && rec.NinthAlteration < 0)
        rec.FunctionCode = 10;
    if (rec.HasNinth && rec.NinthAlteration > 0)
        rec.FunctionCode = 13;
    if (rec.HasThirteenth && rec.ThirteenthAlteration < 0)
        rec.FunctionCode = 10;
    if (rec.FifthAlteration > 0)
        rec.FunctionCode = 12;
    if (rec.FifthAlteration < 0)
        rec.FunctionCode = 14;
    if (rec.HasEleventh && rec.EleventhAlteration > 0)
        rec.FunctionCode = 11;
}

bool FitsTonic(TChordSymbolRec &rec, int32_t tonic)
{
    // The tonic must be a real pitch class: 99 would be reduced to a distance like a valid one, so
    // the callers rule out NoTonic first.
    const int32_t d = Distance(tonic, rec);
    if (rec.Minor) {
        if (rec.Diminished || rec.MajorSeventh)
            return false;
        uint8_t code = 0;
        // At distance 4 even a plain ninth is refused, and 11 needs the lowered fifth. Code 0
        // means that no degree matched and leaves the record's earlier code alone.
        if (d == 2 && PlainOrNoNinth(rec))
            code = 3;
        else if (d == 4 && !rec.HasNinth)
            code = 4;
        else if (d == 9 && PlainOrNoNinth(rec))
            code = 7;
        else if (d == 11 && Lowered(rec))
            code = 8;
        if (code == 0)
            return false;
        rec.FunctionCode = code;
        return true;
    }
    // A plain seventh on the tonic itself does not fit, so C7 does not confirm C.
    if (d == 0 && (rec.MajorSeventh || (!rec.Seventh && !rec.HasEleventh))) {
        rec.FunctionCode = 1;
        return true;
    }
    if (d == 5 && (rec.MajorSeventh || !rec.Seventh)) {
        rec.FunctionCode = 5;
        return true;
    }
    if (d == 7 && !rec.MajorSeventh && !rec.Sixth)
        AlteredFunctionCode(rec);
    return false;
}

int32_t ChordPairTonic(TChordSymbolRec &p, TChordSymbolRec &c)
{
    if (p.Diminished || c.Diminished)
        return NoTonic;
    // Counted upward from the previous root to the current one: G7 to C is (0 - 7) mod 12 = 5.
    const int32_t distance = SemitoneDistance(PitchClass(p.Root), PitchClass(c.Root));
    int32_t tonic = NoTonic;
    if (p.Minor && !c.Minor) {
        uint8_t code = 0;
        if (c.Seventh) {
            if (distance == 5) {
                code = 3;
                tonic = WrapSemitone(p.Root - 2);
            }
            AlteredFunctionCode(c);
        } else if (c.HasEleventh) {
            if (distance == 4 || distance == 9 || distance == 11) {
                code = distance == 4 ? 7 : distance == 9 ? 3 : 4;
                tonic = WrapSemitone(c.Root - 5);
            }
        } else if (distance == 5 && !c.MajorSeventh) {
            code = 3;
            tonic = WrapSemitone(p.Root - 2);
        } else if (distance == 2 || distance == 4 || distance == 9) {
            code = distance == 2 ? 7 : distance == 4 ? 3 : 4;
            tonic = WrapSemitone(c.Root);
        }
        if (code != 0 && !Lowered(p))
            p.FunctionCode = code;
        if (Lowered(p))
            p.FunctionCode = 9;
    } else if (p.Minor && c.Minor && (Lowered(p) || Lowered(c))) {
        tonic = MinorPairWithLoweredFifth(p, c, distance);
    } else if (p.Minor && c.Minor) {
        // Distance 5 is read as 7 going to 3, so Am to Dm gives 2 - 2 = 0, although 4 going to 7
        // spans the same distance.
        switch (distance) {
        case 2: p.FunctionCode = 3; c.FunctionCode = 4; tonic = WrapSemitone(c.Root - 4); break;
        case 5: c.FunctionCode = 3; p.FunctionCode = 7; tonic = WrapSemitone(c.Root - 2); break;
        case 7: c.FunctionCode = 4; p.FunctionCode = 7; tonic = WrapSemitone(c.Root - 4); break;
        case 10: c.FunctionCode = 3; p.FunctionCode = 4; tonic = WrapSemitone(c.Root - 2); break;
        default: break;
        }
    } else if (!p.Minor && c.Minor) {
        if (p.Seventh) {
            // The seventh chord is taken as standing 7 semitones above the tonic, which fixes the
            // minor chord's degree: G7 to Am is 2, so 9 - 9 = 0.
            switch (distance) {
            case 2: c.FunctionCode = 7; tonic = WrapSemitone(c.Root - 9); break;
            case 7: c.FunctionCode = 3; tonic = WrapSemitone(c.Root - 2); break;
            case 9: c.FunctionCode = 4; tonic = WrapSemitone(c.Root - 4); break;
            default: break;
            }
        } else if (p.HasEleventh) {
            if (distance == 4 || distance == 9 || distance == 11) {
                c.FunctionCode = distance == 4 ? 7 : distance == 9 ? 3 : 4;
                tonic = WrapSemitone(p.Root - 5);
            }
        } else if (distance == 2 || distance == 4 || distance == 9) {
            p.FunctionCode = 1;
            c.FunctionCode = distance == 2 ? 3 : distance == 4 ? 4 : 7;
            tonic = WrapSemitone(p.Root);
        }
        // Replaces the degree code just set, while the tonic derived from that degree is kept.
        if (Lowered(c))
            c.FunctionCode = 9;
    } else if (p.Seventh) {
        if (distance == 5) {
            // G7 to C settles the tonic at C. Two seventh chords in a row leave it open, and the
            // second is recoded by its alterations.
            if (!c.Seventh) {
                c.FunctionCode = 1;
                tonic = WrapSemitone(c.Root);
            } else {
                AlteredFunctionCode(c);
            }
        } else if (distance == 10) {
            if (!c.Seventh) {
                c.FunctionCode = 5;
                tonic = WrapSemitone(c.Root - 5);
            } else {
                AlteredFunctionCode(c);
            }
        }
    } else if (c.Seventh) {
        if (distance == 2) {
            p.FunctionCode = 5;
            tonic = WrapSemitone(p.Root - 5);
        } else if (distance == 5 && p.FunctionCode != 5) {
            p.FunctionCode = 1;
            tonic = WrapSemitone(p.Root);
        }
        AlteredFunctionCode(c);
    } else {
        // Neither chord is minor or has a plain seventh here, but a major seventh is possible. F
        // to G is 2, so 5 - 5 = 0.
        switch (distance) {
        case 2: p.FunctionCode = 5; c.FunctionCode = 6; tonic = WrapSemitone(p.Root - 5); break;
        case 5: c.FunctionCode = 5; tonic = WrapSemitone(p.Root); break;
        case 7:
            if (p.HasEleventh) {
                p.FunctionCode = 5;
                c.FunctionCode = 1;
                tonic = WrapSemitone(c.Root);
            } else {
                c.FunctionCode = 6;
                tonic = WrapSemitone(p.Root);
            }
            break;
        default: break;
        }
    }
    return tonic;
}

bool AnalyseChordFunction(const std::string &text, int32_t &tonic, int32_t &candidate, TChordSymbolRec &current,
                          TChordSymbolRec &previous, bool showH)
{
    // ParseChordSymbol replaces its text by the root name, so it gets a copy.
    std::string name = text;
    if (!ParseChordSymbol(current, name, showH))
        return false;
    current.NoChord = false;
    current.FunctionCode = ChordFunctionGuess(current, tonic);
    if (previous.NoChord) {
        candidate = TonicFromFunction(tonic, current);
        return true;
    }
    if (tonic == NoTonic) {
        // Dm7, G7, Cj7: the first chord sets the candidate to 5, G7 does not fit it, and the pair
        // gives tonic 0. Cj7 then fits 0, which pulls the candidate to 0 as well.
        if (candidate != NoTonic && FitsTonic(current, candidate)) {
            // Called for the codes it sets; its result is dropped because the candidate has just
            // been confirmed.
            ChordPairTonic(previous, current);
            tonic = candidate;
        } else {
            tonic = ChordPairTonic(previous, current);
        }
    } else if (candidate == tonic) {
        // A misfit moves the candidate and not the tonic, so one foreign chord does not change the
        // key. The tonic follows when a later chord fits the candidate but not the tonic.
        if (!FitsTonic(current, tonic))
            candidate = ChordPairTonic(previous, current);
    } else if (FitsTonic(current, tonic)) {
        candidate = tonic;
    } else if (candidate == NoTonic) {
        candidate = ChordPairTonic(previous, current);
    } else if (FitsTonic(current, candidate)) {
        tonic = candidate;
    } else {
        candidate = ChordPairTonic(previous, current);
    }
    return true;
}
