// The stored forms of accordion layouts in song files: the binary form of
// the song stream and the 256-byte record of old songs.
#include "notation/harmonicafields.h"
#include "notation/harmonicalayout.h"

#include <algorithm>

using namespace harmonica_detail;

namespace {

int32_t ReadInt(ValueReader &reader, int width)
{
    if (width == 2)
        return int16_t(reader.ReadWord());
    return reader.ReadInt32Raw();
}

void WriteInt(ValueWriter &writer, int width, int32_t value)
{
    if (width == 2) {
        if (value < -32768 || value > 32767)
            throw ERangeError("Wert passt nicht in 16 Bit: " + std::to_string(value));
        writer.WriteWord(uint16_t(int16_t(value)));
    } else {
        writer.WriteInt32Raw(value);
    }
}

}  // namespace

// ---- Binary form ----------------------------------------------------------------------

std::unique_ptr<THarmonicaLayout> THarmonicaLayout::CreateFromReader(ValueReader &reader,
                                                                     const THarmonicaStreamFormat &format)
{
    std::unique_ptr<THarmonicaLayout> h(new THarmonicaLayout(TZeroed{}));
    const int w = format.IntWidth;
    h->Name = reader.ReadString();
    h->nDiskantRow = ReadInt(reader, w);
    const int rows = CheckedCount(ReadInt(reader, w), HarmonicaTrebleRows, "Diskantreihen");
    const int buttons = CheckedCount(ReadInt(reader, w), HarmonicaTrebleButtons, "Diskantknöpfe");
    for (int32_t &v : h->RowLast)
        v = ReadInt(reader, w);
    for (int32_t &v : h->RowOffset)
        v = ReadInt(reader, w);
    for (auto *table : {&h->Druck, &h->Zug})
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < buttons; ++b)
                (*table)[size_t(r)][size_t(b)] = ReadInt(reader, w);
    h->nBassRow = ReadInt(reader, w);
    const int bassRows = CheckedCount(ReadInt(reader, w), HarmonicaBassRows, "Bassreihen");
    const int bassButtons = CheckedCount(ReadInt(reader, w), HarmonicaBassButtons, "Bassknöpfe");
    for (int32_t &v : h->nBass)
        v = ReadInt(reader, w);
    for (int r = 0; r < bassRows; ++r)
        for (int b = 0; b < bassButtons; ++b)
            h->BassFlag[size_t(r)][size_t(b)] = reader.ReadBoolean() ? 1 : 0;
    for (int r = 0; r < bassRows; ++r)
        for (int b = 0; b < bassButtons; ++b)
            h->BassText[size_t(r)][size_t(b)] = reader.ReadString();
    const int voices = format.FourBassVoices ? HarmonicaBassVoices : 1;
    for (auto *table : {&h->BassPush, &h->BassPull})
        for (int r = 0; r < bassRows; ++r)
            for (int i = 0; i < voices * bassButtons; ++i)
                (*table)[size_t(r)][size_t(i)] = ReadInt(reader, w);
    h->BassDelta = ReadInt(reader, w);
    h->StoredFlag = reader.ReadBoolean();
    h->Basschannel = reader.ReadByte();
    h->Chordchannel = reader.ReadByte();
    h->Velocitybase = reader.ReadByte();
    reader.Read(h->KeyTable.data(), h->KeyTable.size());
    h->SubName = reader.ReadString();
    h->Taktstriche = reader.ReadByte() != 0;
    h->Pausen = reader.ReadByte() != 0;
    h->ShowSpezHeader = reader.ReadByte() != 0;
    h->AlternateScore = reader.ReadByte() != 0;
    h->CapitelLetterDown = reader.ReadByte() != 0;
    reader.Read(h->StoredBytes.data(), h->StoredBytes.size());
    h->DiskantVolume = ReadInt(reader, w);
    h->AkkordVolume = ReadInt(reader, w);
    h->BassVolume = ReadInt(reader, w);
    for (std::string *text : {&h->DiskantDevice, &h->ChordDevice, &h->BassDevice, &h->DiskantFamily,
                              &h->ChordFamily, &h->BassFamily, &h->DiskantInstr, &h->ChordInstr, &h->BassInstr})
        *text = reader.ReadString();
    // Counts that the tables cannot hold would mislead every loop over them.
    h->nDiskantRow = std::clamp(h->nDiskantRow, 0, HarmonicaTrebleRows);
    h->nBassRow = std::clamp(h->nBassRow, 0, HarmonicaBassRows);
    for (int32_t &count : h->nBass)
        count = std::clamp(count, 0, HarmonicaBassButtons);
    h->UpdateRowBounds();
    return h;
}

void THarmonicaLayout::WriteBinary(ValueWriter &writer, const THarmonicaStreamFormat &format) const
{
    const int w = format.IntWidth;
    writer.WriteString(Name);
    WriteInt(writer, w, nDiskantRow);
    WriteInt(writer, w, HarmonicaTrebleRows);
    WriteInt(writer, w, HarmonicaTrebleButtons);
    for (int32_t v : RowLast)
        WriteInt(writer, w, v);
    for (int32_t v : RowOffset)
        WriteInt(writer, w, v);
    for (const auto *table : {&Druck, &Zug})
        for (const auto &row : *table)
            for (int32_t v : row)
                WriteInt(writer, w, v);
    WriteInt(writer, w, nBassRow);
    WriteInt(writer, w, HarmonicaBassRows);
    WriteInt(writer, w, HarmonicaBassButtons);
    for (int32_t v : nBass)
        WriteInt(writer, w, v);
    for (const auto &row : BassFlag)
        for (uint8_t flag : row)
            writer.WriteBoolean(flag != 0);
    for (const auto &row : BassText)
        for (const std::string &text : row)
            writer.WriteString(text);
    const size_t values = size_t(format.FourBassVoices ? HarmonicaBassSlots : HarmonicaBassButtons);
    for (const auto *table : {&BassPush, &BassPull})
        for (const auto &row : *table)
            for (size_t i = 0; i < values; ++i)
                WriteInt(writer, w, row[i]);
    WriteInt(writer, w, BassDelta);
    writer.WriteBoolean(StoredFlag);
    writer.WriteByte(Basschannel);
    writer.WriteByte(Chordchannel);
    writer.WriteByte(Velocitybase);
    writer.Write(KeyTable.data(), KeyTable.size());
    writer.WriteString(SubName);
    for (bool flag : {Taktstriche, Pausen, ShowSpezHeader, AlternateScore, CapitelLetterDown})
        writer.WriteByte(flag ? 1 : 0);
    writer.Write(StoredBytes.data(), StoredBytes.size());
    WriteInt(writer, w, DiskantVolume);
    WriteInt(writer, w, AkkordVolume);
    WriteInt(writer, w, BassVolume);
    for (const std::string *text : {&DiskantDevice, &ChordDevice, &BassDevice, &DiskantFamily, &ChordFamily,
                                    &BassFamily, &DiskantInstr, &ChordInstr, &BassInstr})
        writer.WriteString(*text);
}

// ---- Legacy record -------------------------------------------------------------------------

std::unique_ptr<THarmonicaLayout> THarmonicaLayout::CreateFromRecord(
    std::span<const uint8_t, HarmonicaRecordSize> record)
{
    auto h = std::make_unique<THarmonicaLayout>("SongLayout");
    h->Reset();
    // The record interleaves two halves: the even bytes, then the odd ones.
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i <= 252; i += 2)
        bytes.push_back(record[i]);
    for (size_t i = 1; i <= 253; i += 2)
        bytes.push_back(record[i]);
    const uint8_t kind = bytes[0];
    if (kind != 0 && kind != 2)
        return h;
    h->ShowSpezHeader = true;
    h->Basschannel = 2;
    h->Chordchannel = 1;
    h->Velocitybase = 100;

    enum { StateRows, StateTreble, StateBass, StateIgnore } state = StateRows;
    int trebleRows = 0;
    std::array<int32_t, HarmonicaTrebleButtons> *trebleRow = nullptr;
    int button = 0;
    int bassCount = 0;
    bool secondBassRow = false;
    std::vector<int32_t *> pending;   // the bass pitch slots still to fill
    size_t pendingAt = 0;
    for (size_t i = 1; i < bytes.size(); ++i) {
        const uint8_t byte = bytes[i];
        if (byte < 128) {
            switch (state) {
            case StateRows:
                h->nDiskantRow = std::min<int>(byte, HarmonicaTrebleRows);
                break;
            case StateTreble:
                if (trebleRow && button >= 1 && button <= HarmonicaTrebleButtons)
                    (*trebleRow)[size_t(button - 1)] = byte;
                ++button;
                break;
            case StateBass:
                if (pendingAt < pending.size())
                    *pending[pendingAt++] = byte;
                break;
            case StateIgnore:
                break;
            }
            continue;
        }
        const int c = byte - 127;
        if (c <= 15) {
            h->nDiskantRow = std::min(c, HarmonicaTrebleRows);
        } else if (c <= 31) {
            ++trebleRows;
            const bool push = trebleRows <= h->nDiskantRow;
            const int index = push ? trebleRows : trebleRows - h->nDiskantRow;   // 1-based within its direction
            trebleRow = index <= HarmonicaTrebleRows ? &(push ? h->Druck : h->Zug)[size_t(index - 1)] : nullptr;
            button = (index == 1 ? 24 : index <= 3 ? 23 : 22) - c;
            state = StateTreble;
        } else if (c <= 47) {
            h->nBassRow = std::min(c - 32, HarmonicaBassRows);
        } else if (c <= 63) {
            h->BassDelta = 1;
        } else if (c <= 95) {
            const int row = c <= 79 ? 0 : 1;
            const int v = c - (row == 0 ? 64 : 80);
            if (row == 1 && !secondBassRow) {
                secondBassRow = true;   // the first button of row 2 restarts the count
                bassCount = 0;
            }
            const int b = bassCount++;
            if (b >= HarmonicaBassButtons) {
                state = StateIgnore;
                continue;
            }
            h->nBass[size_t(row)] = b + 1;
            const uint8_t flag = v != 0 ? 1 : 0;
            h->BassFlag[size_t(row)][size_t(b)] = flag;
            if (kind == 2) {
                uint8_t label = 0;
                while (i + 1 < bytes.size() && bytes[i + 1] != 0)
                    label = bytes[++i];
                if (i + 1 < bytes.size())
                    ++i;   // the terminating zero
                h->BassText[size_t(row)][size_t(b)] = label ? std::string(1, char(label)) : std::string();
            } else {
                h->BassText[size_t(row)][size_t(b)] = std::string(1, char(v));
            }
            pending.clear();
            pendingAt = 0;
            auto slot = [&](auto &table, int voice) { return &table[size_t(row)][size_t(b + HarmonicaBassButtons * voice)]; };
            if (flag == 0) {
                pending = {slot(h->BassPush, 0), slot(h->BassPull, 0)};
            } else {
                for (int voice = 0; voice < 3; ++voice)
                    pending.push_back(slot(h->BassPush, voice));
                for (int voice = 0; voice < 3; ++voice)
                    pending.push_back(slot(h->BassPull, voice));
            }
            state = StateBass;
        } else if (c <= 105) {
            const bool on = (c - 96) % 2 == 0;
            bool *options[] = {&h->Taktstriche, &h->Pausen, &h->ShowSpezHeader, &h->AlternateScore,
                               &h->CapitelLetterDown};
            *options[(c - 96) / 2] = on;
        } else if (c == 106) {
            h->Basschannel = 1;
            h->Chordchannel = 2;
        } else if (c == 107) {
            h->Basschannel = 2;
            h->Chordchannel = 1;
        } else if (c == 108) {
            if (i + 1 < bytes.size())
                h->Velocitybase = bytes[++i];
        }
    }
    // A damaged record may name a base the key table cannot hold.
    if (h->Velocitybase < 9)
        h->Velocitybase = 100;
    h->UpdateKeyTable();
    h->UpdateRowBounds();
    return h;
}
