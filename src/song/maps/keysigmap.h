#pragma once
// The song's key-signature map (the initial key and each key change, by bar
// and tick) and the functions on key numbers: 0 C, 1 C sharp, 2 D flat, 3 D,
// 4 E flat, 5 E, 6 F, 7 F sharp, 8 G flat, 9 G, 10 A flat, 11 A, 12 B flat,
// 13 B (named H), 14 B (named B), 15 C flat; numbers above 15 count as C.
#include "foundation/woxlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTonartObj : public TWoxObject {
public:
    TTonartObj(int32_t bar, int32_t tick, uint8_t key) : BarNr(bar), Tick(tick), Tonart(key) {}
    static std::unique_ptr<TTonartObj> CreateCopy(const TTonartObj &source);
    // One entry of the binary form; keys of files before the current key
    // numbering are upgraded.
    static std::unique_ptr<TTonartObj> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // The keys of one block from the line at index (its opening tag) up to the
    // line holding "</TonartObj>" or the last line; index ends on that line.
    // Keys missing from the block keep their values.
    void ReadText(const std::vector<std::string> &lines, int &index);
    void WriteText(std::vector<std::string> &lines, const std::string &prefix) const;

    int32_t BarNr;
    int32_t Tick;
    uint8_t Tonart;
};

class TTonartListe : public TWoxList {
public:
    // C from bar 1.
    TTonartListe();
    // List header and that many entries.
    static std::unique_ptr<TTonartListe> CreateFromReader(ValueReader &reader);
    // Clears the map and reads the binary form into it; the entries read
    // before a read error stay.
    void ReadFrom(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // Reads "<TonartObj>" blocks after the line at index into the map (which is
    // not cleared) until a line holding the closing tag; index ends on it.
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &prefix) const;

    const TTonartObj *Entry(int index) const { return ItemAs<TTonartObj>(index); }
    TTonartObj *Entry(int index) { return ItemAs<TTonartObj>(index); }

    // The key of the first entry; an empty map throws ERangeError.
    uint8_t GetFirstKey() const { return FirstEntry().Tonart; }
    // Sets the first entry's key; a following entry of the same key, which
    // would change nothing, is left out (as SetKeyAtBar does).
    void SetFirstKey(uint8_t key) { SetKeyAtBar(FirstEntry().BarNr, FirstEntry().Tick, key); }
    // 0 (C) on an empty map.
    uint8_t KeyAtBar(int32_t bar) const;
    // The last change (never the first entry) at or before the bar; nullptr when none.
    const TTonartObj *KeyChangeAtBar(int32_t bar) const;
    TTonartObj *KeyChangeAtBar(int32_t bar);
    bool IsKeyChangeTick(int32_t tick) const;
    // Index of the first entry at the entry's tick; -1 when none.
    int IndexOfTick(const TTonartObj &entry) const;
    // The key from the bar on; neighbours of the same key are merged.
    void SetKeyAtBar(int32_t bar, int32_t tick, uint8_t key);
    // The map as reading its text or binary form builds it: the entries put
    // in again one by one (SetKeyAtBar) after C from bar 1, so that a change
    // of the key before it or a second entry of a bar is left out.
    void MakeAsRead();
    // Bars inserted at / deleted after the tick; the first entry stays.
    void ShiftKeysFrom(int32_t tick, int32_t tickDelta, int32_t barDelta);
    void PullKeysBack(int32_t tick, int32_t tickDelta, int32_t barDelta);
    // Copies of the entries with fromTick <= Tick < toTick, ticks made relative.
    void CopyKeysInRange(int32_t fromTick, int32_t toTick, TTonartListe &destination) const;
    // The entries of another map, exactly, in place of this one's.
    void CopyFrom(const TTonartListe &source);
    void TransposeRange(int32_t semitones, int32_t fromTick, int32_t toTick);
    // Every tick times the factor, halves to even.
    void ScaleTicks(double factor);

private:
    const TTonartObj &FirstEntry() const;
    int KeyChangeIndexAtBar(int32_t bar) const;   // -1 when none
};

// The key moved by the semitones (-24 or more), spelt with flats or, with
// the alternative spelling, as C sharp, G flat and B named B. A key outside
// 0..255 or fewer than -24 semitones throws ERangeError.
uint8_t TransposeKey(int32_t key, int32_t semitones, bool alternative);
bool KeyUsesSharps(int32_t key);
// Signed count of accidentals: sharps positive, flats negative.
int32_t KeyToAccidentals(int32_t key);
// The key of a key-signature event's signed accidentals; 0 outside -7..7.
uint8_t AccidentalsToKey(int32_t accidentals);
// Older key numbers 1..12 become 2..13; every other number becomes 0.
uint8_t UpgradeKeyIndex(int32_t oldKey);
