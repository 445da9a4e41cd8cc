// The stored forms of accordion layouts in song files: the binary form of
// the song stream and the 256-byte record of old songs.
#include "notation/harmonicafields.h"
#include "notation/harmonicalayout.h"

#include <algorithm>

using namespace harmonica_detail;


// ---- Binary form ----------------------------------------------------------------------

std::unique_ptr<THarmonicaLayout> THarmonicaLayout::CreateFromReader(ValueReader &reader)
{
    // The constructor is private, so make_unique cannot reach it. Whatever the stream does not
    // carry, such as the text-only fields, keeps its zero value.
    std::unique_ptr<THarmonicaLayout> h(new THarmonicaLayout(TZeroed{}));
    auto readInt = [&reader] { return ReadVersionedInt(reader, reader.Format().IntWidth >= 4 ? 3 : 2); };
    ReadFields(reader, *h, LayoutRun(0, BassRowsField));
    // These are the dimensions of the stored tables, separate from the layout's own nDiskantRow
    // read just before. Too large a value throws before any loop can index with it.
    const int rows = CheckedCount(readInt(), HarmonicaTrebleRows, "nDiskantRow");
    const int buttons = CheckedCount(readInt(), HarmonicaTrebleButtons, "nDiskant");
    // Both bound tables are read to keep the stream position right; UpdateRowBounds replaces their
    // values at the end.
    for (int32_t &v : h->RowLast)
        v = readInt();
    for (int32_t &v : h->RowOffset)
        v = readInt();
    // All of Druck comes before Zug, row by row. A stream with 3 rows of 11 buttons gives 33
    // values for each, and the other entries stay 0.
    for (auto *table : {&h->Druck, &h->Zug})
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < buttons; ++b)
                (*table)[size_t(r)][size_t(b)] = readInt();
    ReadFields(reader, *h, LayoutRun(BassRowsField, BassDeltaField));
    const int bassRows = CheckedCount(readInt(), HarmonicaBassRows, "nBassRow");
    const int bassButtons = CheckedCount(readInt(), HarmonicaBassButtons, "nBass");
    for (int32_t &v : h->nBass)
        v = readInt();
    for (int r = 0; r < bassRows; ++r)
        for (int b = 0; b < bassButtons; ++b)
            h->BassFlag[size_t(r)][size_t(b)] = reader.ReadBoolean() ? 1 : 0;
    for (int r = 0; r < bassRows; ++r)
        for (int b = 0; b < bassButtons; ++b)
            h->BassText[size_t(r)][size_t(b)] = reader.ReadString();
    // Feature byte 26 of the file header: four voices per bass button, else one.
    const int voices = reader.Format().Versions[26] != 0 ? HarmonicaBassVoices : 1;
    // With one voice and 20 buttons, a row fills slots 0..19, the first voice; the slots of the
    // other voices stay 0.
    for (auto *table : {&h->BassPush, &h->BassPull})
        for (int r = 0; r < bassRows; ++r)
            for (int i = 0; i < voices * bassButtons; ++i)
                (*table)[size_t(r)][size_t(i)] = readInt();
    ReadFields(reader, *h, LayoutRun(BassDeltaField, SubNameField));
    // Taken as stored rather than computed, so a low Velocitybase does not throw while reading.
    reader.Read(h->KeyTable.data(), h->KeyTable.size());
    ReadFields(reader, *h, LayoutRun(SubNameField, VolumesField));
    reader.Read(h->StoredBytes.data(), h->StoredBytes.size());
    ReadFields(reader, *h, LayoutRun(VolumesField, TextOnlyFields));
    // Counts that the tables cannot hold would mislead every loop over them.
    h->nDiskantRow = std::clamp(h->nDiskantRow, 0, HarmonicaTrebleRows);
    h->nBassRow = std::clamp(h->nBassRow, 0, HarmonicaBassRows);
    for (int32_t &count : h->nBass)
        count = std::clamp(count, 0, HarmonicaBassButtons);
    // Needs the pitches and the final nDiskantRow, so it comes last.
    h->UpdateRowBounds();
    return h;
}

// Writes in exactly the order CreateFromReader reads, with the same field runs between the tables;
// a change to one needs the same change in the other. The text-only fields are not written.
void THarmonicaLayout::WriteBinary(ValueWriter &writer) const
{
    auto writeInt = [&writer](int32_t v) { WriteVersionedInt(writer, v); };
    WriteFields(writer, *this, LayoutRun(0, BassRowsField));
    // The full table size is written whatever nDiskantRow says, so 5 x 16 pitches follow for each
    // direction.
    writeInt(HarmonicaTrebleRows);
    writeInt(HarmonicaTrebleButtons);
    for (int32_t v : RowLast)
        writeInt(v);
    for (int32_t v : RowOffset)
        writeInt(v);
    for (const auto *table : {&Druck, &Zug})
        for (const auto &row : *table)
            for (int32_t v : row)
                writeInt(v);
    WriteFields(writer, *this, LayoutRun(BassRowsField, BassDeltaField));
    writeInt(HarmonicaBassRows);
    writeInt(HarmonicaBassButtons);
    for (int32_t v : nBass)
        writeInt(v);
    // Any nonzero flag comes back from the stream as 1.
    for (const auto &row : BassFlag)
        for (uint8_t flag : row)
            writer.WriteBoolean(flag != 0);
    for (const auto &row : BassText)
        for (const std::string &text : row)
            writer.WriteString(text);
    // Without the feature byte only the first 20 of 80 slots are written, so the pitches of voices
    // 2 to 4 are not stored.
    const size_t values = writer.Format().Versions[26] != 0 ? HarmonicaBassSlots : HarmonicaBassButtons;
    for (const auto *table : {&BassPush, &BassPull})
        for (const auto &row : *table)
            for (size_t i = 0; i < values; ++i)
                writeInt(row[i]);
    WriteFields(writer, *this, LayoutRun(BassDeltaField, SubNameField));
    writer.Write(KeyTable.data(), KeyTable.size());
    WriteFields(writer, *this, LayoutRun(SubNameField, VolumesField));
    writer.Write(StoredBytes.data(), StoredBytes.size());
    WriteFields(writer, *this, LayoutRun(VolumesField, TextOnlyFields));
}

// ---- Legacy record -------------------------------------------------------------------------

std::unique_ptr<THarmonicaLayout> THarmonicaLayout::CreateFromRecord(
    std::span<const uint8_t, HarmonicaRecordSize> record)
{
    auto h = std::make_unique<THarmonicaLayout>("SongLayout");
    // Clears the tables and sets three treble rows, so entries the record does not mention stay 0.
    h->Reset();
    // The record interleaves two halves: the even bytes, then the odd ones.
    std::vector<uint8_t> bytes;
    // Gives 254 bytes: bytes[1] is record[2], and bytes[127] is record[1]. The last two bytes of
    // the record are not used.
    for (size_t i = 0; i <= 252; i += 2)
        bytes.push_back(record[i]);
    for (size_t i = 1; i <= 253; i += 2)
        bytes.push_back(record[i]);
    const uint8_t kind = bytes[0];
    // An unknown kind yields the reset layout, with the key table its constructor built.
    if (kind != 0 && kind != 2)
        return h;
    h->ShowSpezHeader = true;
    h->Basschannel = 2;
    h->Chordchannel = 1;
    h->Velocitybase = 100;

    // Bytes from 128 up are codes, and smaller ones are data for the state the last row or button
    // code set. Option, channel and count codes leave the state alone, so data may continue after
    // them.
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
                // The position advances even when a pitch is dropped, so later pitches still land
                // on their own buttons.
                if (trebleRow && button >= 1 && button <= HarmonicaTrebleButtons)
                    (*trebleRow)[size_t(button - 1)] = byte;
                ++button;
                break;
            case StateBass:
                // Surplus pitches are dropped; slots that get none stay 0.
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
            // Push rows come first, then pull rows: with nDiskantRow 3, the first three row codes
            // fill Druck and the next three Zug. The row count must therefore be known before the
            // first row code.
            const bool push = trebleRows <= h->nDiskantRow;
            const int index = push ? trebleRows : trebleRows - h->nDiskantRow;   // 1-based within its direction
            trebleRow = index <= HarmonicaTrebleRows ? &(push ? h->Druck : h->Zug)[size_t(index - 1)] : nullptr;
            // The code also gives the first button: 21 starts row 1 at button 3. If that button
            // has a pitch, UpdateRowBounds later finds RowOffset 5, which is 21 - 16; the 24, 23
            // and 22 here match its 7, 6 and 5.
            button = (index == 1 ? 24 : index <= 3 ? 23 : 22) - c;
            state = StateTreble;
        } else if (c <= 47) {
            h->nBassRow = std::min(c - 32, HarmonicaBassRows);
        } else if (c <= 63) {
            h->BassDelta = 1;
        } else if (c <= 95) {
            const int row = c <= 79 ? 0 : 1;
            // Codes 64..79 belong to row 1 and 80..95 to row 2, leaving a value of 0..15.
            const int v = c - (row == 0 ? 64 : 80);
            if (row == 1 && !secondBassRow) {
                secondBassRow = true;   // the first button of row 2 restarts the count
                bassCount = 0;
            }
            const int b = bassCount++;
            if (b >= HarmonicaBassButtons) {
                // A button past the twentieth has no slot, so its data bytes are swallowed until
                // the next row or button code.
                state = StateIgnore;
                continue;
            }
            h->nBass[size_t(row)] = b + 1;
            const uint8_t flag = v != 0 ? 1 : 0;
            h->BassFlag[size_t(row)][size_t(b)] = flag;
            if (kind == 2) {
                uint8_t label = 0;
                // Label bytes are consumed here up to the zero, so they are not taken for pitches
                // or codes. The bounds tests end a label that runs into the end of the record.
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
            // The table index is button + 20 x voice: button index 3 in voice index 2 is slot 43.
            // The pointers stay valid because the tables are arrays inside the layout.
            auto slot = [&](auto &table, int voice) { return &table[size_t(row)][size_t(b + HarmonicaBassButtons * voice)]; };
            if (flag == 0) {
                pending = {slot(h->BassPush, 0), slot(h->BassPull, 0)};
            } else {
                // A flagged button takes six pitches, three for push and then three for pull. For
                // the first button they go to slots 0, 20 and 40 of each table; the fourth voice
                // stays 0.
                for (int voice = 0; voice < 3; ++voice)
                    pending.push_back(slot(h->BassPush, voice));
                for (int voice = 0; voice < 3; ++voice)
                    pending.push_back(slot(h->BassPull, voice));
            }
            state = StateBass;
        } else if (c <= 105) {
            // Two codes per option, even for on and odd for off: 98 switches Pausen on and 99
            // switches it off.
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
            // The next byte is taken as a plain value, even from 128 up, where it would otherwise
            // be read as a code.
            if (i + 1 < bytes.size())
                h->Velocitybase = bytes[++i];
        }
    }
    // A damaged record may name a base the key table cannot hold.
    if (h->Velocitybase < 9)
        h->Velocitybase = 100;
    // Runs after the base has been corrected, since a base below 9 would throw here.
    h->UpdateKeyTable();
    h->UpdateRowBounds();
    return h;
}
