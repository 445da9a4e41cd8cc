/*
 * Drives a settings store and the string table that reads the same files, through temporary files
 * and byte streams in memory. Damaged or foreign input is built with the value writer: a header
 * item first, then items made of a kind byte, a tagged id and a value. The store loads that input,
 * and the tests then check its list, its lookups and the bytes a save leaves on disk. A getter
 * that finds no item adds its default to the list, so counts are checked before such lookups.
 * Several tests rest on the difference between a missing file, which loads as an empty store, and
 * an unreadable one, which throws and blocks the save.
 */
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/settingsids.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int32_t Version = 998;

class ConfigFile : public ::testing::Test {
protected:
    // The folder belongs to the fixture object, which gtest builds anew for each test, so files
    // with the same name in two tests never meet.
    std::string PathOf(const char *name) const { return dir_.filePath(name).toStdString(); }

    static void WriteFile(const std::string &path, const Bytes &bytes)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes are on disk before the caller loads the path. An existing file is truncated
        // first.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

    static Bytes ReadFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty result and no error, so callers that need
        // real content must check the size.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    static Bytes Encoded(const std::function<void(ValueWriter &)> &write)
    {
        TMemoryStream stream;
        {
            // The writer ends with this inner block, before the bytes are taken. Nothing here
            // calls Flush, so taking them while the writer still lives could miss buffered output.
            ValueWriter writer(stream);
            write(writer);
        }
        return stream.Bytes();
    }

    // A header item of the given version and count.
    static void Header(ValueWriter &w, int32_t version, int32_t count)
    {
        // The header has the form of an integer item (kind 3) whose id is the version and whose
        // value is the number of items after it. The header does not count itself: a count of 3
        // loads as four items.
        w.WriteByte(3);
        w.WriteInteger(version);
        w.WriteInteger(count);
    }

    QTemporaryDir dir_;
};

// Gives true where 4 * i mod 11 is below 4, so 0, 3, 6, 9 and 11 are set. The period of 11 does
// not divide 32, so the eight packed words start at different points of the pattern and a swapped
// word would show.
TBoolArray Pattern()
{
    TBoolArray a{};
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = (i * 37 % 11) < 4;
    // 255 mod 11 is 2 and 4 * 2 is 8, so the rule leaves the last element false. Setting it makes
    // the top bit of the last word count too.
    a[255] = true;
    return a;
}

} // namespace

TEST_F(ConfigFile, EveryKindSurvivesSaveAndLoad)
{
    const std::string path = PathOf("s.cfd");
    {
        TConfigFile store(path, Version);
        store.Load();
        store.AddWindow(1001, -5, 10, 1250, 760, true);
        store.AddString(1007, "d");
        // The two bytes above 0x7F must come back as the same single bytes, whatever form the file
        // gives them.
        store.AddString(1057, "/home/user/Lieder \xFC\x80");
        store.AddInteger(1013, -100000);
        store.AddBoolean(1102, true);
        store.AddReal(1256, 24.125);
        store.AddBoolArray(7133, Pattern());
        store.Save();
    }
    TConfigFile back(path, Version);
    back.Load();
    ASSERT_EQ(back.Count(), 8);
    // The save put the number of the other items into the header: seven were added, so the value
    // is 7 and the list holds 8.
    EXPECT_EQ(static_cast<TConfigInteger *>(back.Item(0))->Value, 7);
    // The defaults passed from here on differ from the stored values, so a lookup that missed its
    // item would fail its check.
    const TConfigWindow *w = back.GetWindow(1001, 0, 0, 0, 0, false);
    EXPECT_EQ(std::tie(w->Left, w->Top, w->Width, w->Height, w->Maximized),
              std::make_tuple(-5, 10, 1250, 760, true));
    EXPECT_EQ(back.GetString(1007, "x"), "d");
    EXPECT_EQ(back.GetString(1057, ""), "/home/user/Lieder \xFC\x80");
    EXPECT_EQ(back.GetInteger(1013, 0), -100000);
    EXPECT_TRUE(back.GetBoolean(1102, false));
    EXPECT_EQ(back.GetReal(1256, 0), 24.125);
    TBoolArray arr{};
    back.GetBoolArray(7133, arr);
    EXPECT_EQ(arr, Pattern());
    EXPECT_EQ(back.Count(), 8);   // nothing was missing
}

TEST_F(ConfigFile, LastFileAndDateItemsAreKeptUnchanged)
{
    const std::string path = PathOf("kinds.cfd");
    // Kinds 6 and 7 have no Add call in these tests, so the file is written by hand. The integer
    // item behind them shows that both were read to their exact end.
    const Bytes file = Encoded([&](ValueWriter &w) {
        Header(w, Version, 3);
        w.WriteByte(6);
        w.WriteInteger(50);
        w.WriteString("last.tsn");
        w.WriteByte(7);
        w.WriteInteger(51);
        w.WriteDate(45123.5);
        w.WriteByte(3);
        w.WriteInteger(52);
        w.WriteInteger(9);
    });
    WriteFile(path, file);
    TConfigFile store(path, Version);
    store.Load();
    ASSERT_EQ(store.Count(), 4);
    EXPECT_EQ(store.Item(1)->Kind, 6);
    EXPECT_EQ(static_cast<TConfigLastFile *>(store.Item(1))->Value, "last.tsn");
    EXPECT_EQ(static_cast<TConfigDate *>(store.Item(2))->Value, 45123.5);
    store.Save();
    // Byte for byte the same file: the order, the kinds, the tags and the header's count of 3 all
    // pass through a load and a save.
    EXPECT_EQ(ReadFile(path), file);
}

TEST_F(ConfigFile, BoolArrayPacksThirtyTwoElementsPerInteger)
{
    TBoolArray a{};
    // Element i goes to bit i % 32 of word i / 32. Element 0 gives 1 in the first word, and
    // element 33 gives bit 1, so 2, in the second.
    a[0] = a[33] = true;
    TMemoryStream stream;
    {
        ValueWriter w(stream);
        TConfigBoolArray(7134, a).WriteTo(w);
    }
    // Kind 8, then the id with a two-byte integer tag (0x1BDE is 7134), then eight words. Each
    // word here is small enough for the one-byte form: tag 0x02 and the value.
    const Bytes expected = {8, 0x03, 0xDE, 0x1B, 0x02, 1, 0x02, 2, 0x02, 0, 0x02, 0, 0x02, 0, 0x02, 0, 0x02, 0, 0x02, 0};
    EXPECT_EQ(stream.Bytes(), expected);

    // Bit 31 set gives a negative integer that reads back the same.
    TBoolArray high{};
    // 255 is 7 * 32 + 31, so the sign bit is set in the last word as well as in the first.
    high[31] = high[255] = true;
    TMemoryStream s2;
    {
        ValueWriter w(s2);
        TConfigBoolArray(1, high).WriteTo(w);
    }
    // Writing left the position at the end of the stream, so it must go back before the reader
    // starts.
    s2.Seek(0);
    ValueReader r(s2);
    const auto item = TConfigBase::CreateFromReader(r);
    ASSERT_TRUE(item);
    EXPECT_EQ(static_cast<TConfigBoolArray *>(item.get())->Value, high);
}

TEST_F(ConfigFile, AnotherVersionKeepsNothing)
{
    const std::string path = PathOf("old.cfd");
    WriteFile(path, Encoded([&](ValueWriter &w) {
        // The id 997 differs from the store's 998. That is no damage: the load does not throw, it
        // drops the items and leaves the store free to be saved.
        Header(w, 997, 1);
        w.WriteByte(3);
        w.WriteInteger(1013);
        w.WriteInteger(5);
    }));
    TConfigFile store(path, Version);
    store.Load();
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Item(0)->Id, Version);
    // The file held 5 for this id, so the 9 shows that the old item is gone. The lookup also
    // stores the 9, which is why the save below writes one item.
    EXPECT_EQ(store.GetInteger(1013, 9), 9);
    store.Save();
    EXPECT_EQ(ReadFile(path), Encoded([&](ValueWriter &w) {
        Header(w, Version, 1);
        w.WriteByte(3);
        w.WriteInteger(1013);
        w.WriteInteger(9);
    }));
}

// A file whose items break off after the first ones (an unknown kind byte,
// a zeroed or garbage tail, fewer items than the header counts) is damaged:
// nothing of it is kept, the store answers with its defaults and is never
// saved over the file, and the string table refuses it alike.
TEST_F(ConfigFile, AFileWhoseItemsBreakOffAfterTheFirstOnesIsDamaged)
{
    // 83 items of every kind; the offset where each item begins.
    std::vector<size_t> starts;
    Bytes whole = Encoded([&](ValueWriter &w) { Header(w, Version, 83); });
    for (int32_t i = 0; i < 83; ++i) {
        starts.push_back(whole.size());
        const Bytes item = Encoded([&](ValueWriter &w) {
            // Kinds run from 2 to 7 in turn. Item 0 is a text with id 1000 and item 1 an integer
            // with id 1001 and value 1000, the two ids looked up after each damaged load.
            const uint8_t kind = uint8_t(2 + i % 6);
            w.WriteByte(kind);
            w.WriteInteger(1000 + i);
            switch (kind) {
            case 2: case 6: w.WriteString("text " + std::to_string(i)); break;
            case 3: w.WriteInteger(i * 1000); break;
            case 4: w.WriteBoolean(i % 2 == 0); break;
            case 5: w.WriteFloat(i / 4.0); break;
            default: w.WriteDate(45000.0 + i); break;
            }
        });
        whole.insert(whole.end(), item.begin(), item.end());
    }
    // Keeps the header and the items before the given index, so 8 keeps items 0 to 7. The index
    // must be below 83, as the list of starts has no entry for the end.
    const auto cutAfter = [&](int items) { return Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(starts[size_t(items)])); };
    const auto withTail = [&](int items, const Bytes &tail) {
        Bytes bytes = cutAfter(items);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    // Fixed bytes that look random: 13, 210, 151 and so on. The first stands where a kind byte is
    // due, and the kinds used in these tests run from 1 to 8.
    Bytes garbage(whole.size(), 0);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 197 + 13);
    // The test data folder need not exist: the path is resolved as text.
    const std::string repro =
        QDir::cleanPath(QStringLiteral(SONAVIA_TEST_DATA "/../../../fuzz/corpus/fuzz_configfile/regress-garbage-after-item8.cfd"))
            .toStdString();
    // The zeroed tails bring the file back to its full length, so its size gives no hint of the
    // damage. In the row with kind 9 the bytes after it form a valid id and value (tag 3 with
    // 0x0502, tag 2 with 1), so the kind alone is wrong.
    const struct {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"zeroed after 8 of 83 items", withTail(8, Bytes(whole.size() - starts[8], 0))},
        {"zeroed after 61 of 83 items", withTail(61, Bytes(whole.size() - starts[61], 0))},
        {"garbage after 8 of 83 items", withTail(8, garbage)},
        {"an unknown kind byte after 61 items", withTail(61, Bytes{9, 3, 2, 5, 2, 1})},
        {"cut after 61 of 83 items", cutAfter(61)},
        {"cut inside the last item", Bytes(whole.begin(), whole.end() - 1)},
        {"the settings file damaged after its eighth item", ReadFile(repro)},
    };
    {
        // The undamaged bytes must load first. Otherwise a mistake in building the items would
        // make every case below throw for the wrong reason.
        TMemoryStream stream(whole);
        TConfigFile store("unused", Version);
        ASSERT_NO_THROW(store.LoadFrom(stream));
        EXPECT_EQ(store.Count(), 84);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty file makes the load throw as well, so a sample that could not be opened would
        // pass unnoticed without this check.
        ASSERT_GT(c.bytes.size(), 100u);
        const std::string path = PathOf("damaged.cfd");
        WriteFile(path, c.bytes);
        TConfigFile store(path, Version);
        EXPECT_THROW(store.Load(), SonaviaError);
        EXPECT_TRUE(store.Unreadable());
        EXPECT_EQ(store.Count(), 1) << "no item of the damaged file is kept";
        // The count is taken before this lookup, which adds its default to the list. With the item
        // kept, the answer would be 1000.
        EXPECT_EQ(store.GetInteger(1001, -1), -1);
        // The failed load marks the store unreadable, and that mark makes the save refuse. Saving
        // here would replace the user's damaged file with defaults.
        EXPECT_THROW(store.Save(), EWriteError);
        EXPECT_EQ(ReadFile(path), c.bytes) << "the file is never saved over";
        TConfigStrings strings(path, Version);
        EXPECT_THROW(strings.Load(), SonaviaError);
        std::string text;
        EXPECT_FALSE(strings.Find(1000, text));
    }
}

// The language files are stores too: the shipped ones read whole, as the
// store and as the string table.
TEST_F(ConfigFile, TheShippedLanguageFilesReadWhole)
{
    // These files carry version 1212. With another number the load would keep nothing and still
    // not throw, so the count below is needed as well.
    for (const char *name : {"s_vanto_d.cfd", "s_vanto_gb.cfd"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(SONAVIA_PROGRAM_DIR) + "/" + name;
        TConfigFile store(path, 1212);
        ASSERT_NO_THROW(store.Load());
        EXPECT_GT(store.Count(), 2000);
        TConfigStrings strings(path, 1212);
        ASSERT_NO_THROW(strings.Load());
        std::string text;
        EXPECT_TRUE(strings.Find(7100, text));
        // FindItem takes the kind along with the id, and the cast relies on that: the item it
        // gives for the string kind is a TConfigString.
        EXPECT_EQ(text, static_cast<TConfigString *>(store.FindItem(7100, TConfigString::ItemKind))->Value);
    }
}

TEST_F(ConfigFile, GetStoresItsDefaultAndLookupsAreByKind)
{
    TConfigFile store(PathOf("missing.cfd"), Version);
    // The file does not exist. That is no error: the store starts with its header alone.
    store.Load();
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.GetInteger(1600, 354), 354);
    EXPECT_EQ(store.GetInteger(1600, 236), 354);   // the first default was stored
    EXPECT_EQ(store.Count(), 2);

    store.SetString(1700, "text");
    store.SetInteger(1700, 4);   // another kind: a separate item
    EXPECT_EQ(store.GetString(1700, ""), "text");
    EXPECT_EQ(store.GetInteger(1700, 0), 4);
    EXPECT_EQ(store.Count(), 4);

    // Three items stand beside the header by now, yet its value is still 0, because the count is
    // filled in at the save.
    EXPECT_EQ(store.GetInteger(Version, 77), 0);   // the header item answers for its id

    EXPECT_EQ(store.GetChar(1007, 'd'), 'd');
    // A character is kept as a string item of the same id, so SetChar changes what GetString
    // gives.
    store.SetChar(1007, 'e');
    EXPECT_EQ(store.GetString(1007, ""), "e");
    store.SetString(1008, "");
    EXPECT_EQ(store.GetChar(1008, 'x'), 'x');

    TConfigWindow *w = store.GetWindow(1001, 1, 2, 3, 4, true);
    EXPECT_EQ(w->Width, 3);
    // SetWindow changes the stored item in place, so the pointer taken before sees the new values.
    // Code that holds such a pointer relies on this.
    store.SetWindow(1001, 5, 6, 7, 8, false);
    EXPECT_EQ(w->Left, 5);
    EXPECT_FALSE(w->Maximized);

    EXPECT_DOUBLE_EQ(store.GetReal(1256, 24), 24);
    store.SetReal(1256, 30);
    EXPECT_EQ(store.GetReal(1256, 24), 30);
    EXPECT_TRUE(store.GetBoolean(1102, true));
    store.SetBoolean(1102, false);
    EXPECT_FALSE(store.GetBoolean(1102, true));
}

// Lookups answer with the first item of an id and kind, whatever changed the
// list: a file holding an item twice, items added, a copy, a header a save
// puts first and a load that replaces every item.
TEST_F(ConfigFile, TheFirstItemOfAnIdAndKindAnswersAfterEveryChangeOfTheList)
{
    const std::string path = PathOf("twice.cfd");
    WriteFile(path, Encoded([&](ValueWriter &w) {
        Header(w, Version, 2);
        for (const int32_t value : {1, 2}) {
            w.WriteByte(3);
            w.WriteInteger(60);
            w.WriteInteger(value);
        }
    }));
    TConfigFile store(path, Version);
    store.Load();
    EXPECT_EQ(store.GetInteger(60, 0), 1);
    // Add appends without looking for an item of the same id and kind, unlike Set, so 61 is now in
    // the list twice and the 5 added first answers.
    store.AddInteger(61, 5);
    store.AddInteger(61, 6);
    EXPECT_EQ(store.GetInteger(61, 0), 5);
    const auto copy = TConfigFile::CreateCopy(store);
    EXPECT_EQ(copy->GetInteger(60, 0), 1);
    EXPECT_EQ(copy->GetInteger(61, 0), 5);
    store.Load();   // the file again: the items added are gone
    // The 7 shows that both added items went with the reload, and that no lookup still leads to an
    // item of the old list.
    EXPECT_EQ(store.GetInteger(61, 7), 7);
    EXPECT_EQ(store.GetInteger(60, 0), 1);

    // A store never loaded takes its header at the save, before an item of the header's id.
    TConfigFile fresh(PathOf("fresh.cfd"), Version);
    fresh.AddString(62, "x");
    fresh.AddInteger(Version, 9);
    // No header exists before the first save, so the added item answers for the version's id.
    EXPECT_EQ(fresh.GetInteger(Version, 0), 9);
    fresh.Save();
    // The header now stands first with the same id and kind as the item holding 9, so it hides
    // that item. Its value is 2 for the string and that integer.
    EXPECT_EQ(fresh.GetInteger(Version, 0), 2);   // the header, counting the other items
    EXPECT_EQ(fresh.GetString(62, ""), "x");
}

TEST_F(ConfigFile, CopyHoldsEveryKindDeeply)
{
    TConfigFile store(PathOf("c.cfd"), Version);
    store.Load();
    store.AddInteger(1, 1);
    store.AddBoolArray(7133, Pattern());
    store.AddString(2, "two");
    store.AddBoolArray(7134, Pattern());
    const auto copy = TConfigFile::CreateCopy(store);
    EXPECT_EQ(copy->Path(), store.Path());
    EXPECT_EQ(copy->Version(), Version);
    ASSERT_EQ(copy->Count(), store.Count());
    for (int i = 0; i < store.Count(); ++i) {
        EXPECT_EQ(copy->Item(i)->Kind, store.Item(i)->Kind) << i;
        EXPECT_EQ(copy->Item(i)->Id, store.Item(i)->Id) << i;
    }
    for (int32_t id : {7133, 7134}) {
        // The number 8 is the kind of a boolean array, and 3 below is that of an integer. The cast
        // must match the kind asked for.
        const auto *array = static_cast<TConfigBoolArray *>(copy->FindItem(id, 8));
        ASSERT_NE(array, nullptr) << id;
        EXPECT_EQ(array->Value, Pattern()) << id;
    }
    // A deep copy: changing the copy leaves the store.
    static_cast<TConfigInteger *>(copy->FindItem(1, 3))->Value = 2;
    // Element 0 of the pattern is true, so this really changes the copy. An array shared between
    // the two stores would fail the last check.
    static_cast<TConfigBoolArray *>(copy->FindItem(7133, 8))->Value[0] = !Pattern()[0];
    EXPECT_EQ(store.GetInteger(1, 0), 1);
    EXPECT_EQ(static_cast<TConfigBoolArray *>(store.FindItem(7133, 8))->Value, Pattern());
}

TEST_F(ConfigFile, DamagedFilesKeepNothingAndAreNeverSavedOver)
{
    const Bytes good = Encoded([&](ValueWriter &w) {
        Header(w, Version, 2);
        w.WriteByte(3);
        w.WriteInteger(10);
        w.WriteInteger(1);
        w.WriteByte(2);
        w.WriteInteger(11);
        w.WriteString("eleven");
    });
    TConfigFile store("unused", Version);
    // Two bytes are missing from the last string. The integer item before it is whole, yet it must
    // go too: a load keeps the full file or nothing.
    TMemoryStream cut(Bytes(good.begin(), good.end() - 2));
    EXPECT_THROW(store.LoadFrom(cut), EReadError);
    ASSERT_EQ(store.Count(), 1);   // the header alone
    // This stores a default, so the list holds two items when the next load starts. A failing load
    // must clear those as well.
    EXPECT_EQ(store.GetInteger(10, 0), 0);

    // A count far beyond the file ends at the file's end.
    TMemoryStream huge(Encoded([&](ValueWriter &w) {
        // The load has to find the end by reading. Reserving room for two billion items first
        // could exhaust memory.
        Header(w, Version, 2000000000);
        w.WriteByte(9);
        w.WriteByte(9);
    }));
    EXPECT_THROW(store.LoadFrom(huge), EReadError);
    EXPECT_EQ(store.Count(), 1);

    TMemoryStream wrongTag(Encoded([&](ValueWriter &w) {
        Header(w, Version, 1);
        w.WriteByte(3);
        // The item is complete, but a text stands where the id belongs. That raises EInvalidValue,
        // not the EReadError of a file that ends early.
        w.WriteString("not an id");
    }));
    EXPECT_THROW(store.LoadFrom(wrongTag), EInvalidValue);

    const std::string path = PathOf("empty.cfd");
    // A file of no bytes counts as unreadable, unlike one that does not exist, which loads without
    // an error.
    WriteFile(path, {});
    TConfigFile empty(path, Version);
    EXPECT_THROW(empty.Load(), EReadError);
    ASSERT_EQ(empty.Count(), 1);   // the header is in place for the defaults
    EXPECT_TRUE(empty.Unreadable());
    // Gives the store something to write, so the refusal below comes from the failed load and not
    // from a lack of items.
    empty.SetInteger(3, 3);
    EXPECT_THROW(empty.Save(), EWriteError);
    EXPECT_TRUE(ReadFile(path).empty()) << "the file that could not be read is kept";
}

TEST_F(ConfigFile, SavingWritesAtomically)
{
    const std::string path = PathOf("keep.cfd");
    WriteFile(path, {1, 2, 3});
    {
        // The new content replaces the old file at Commit. Leaving the block without it must keep
        // the old bytes.
        TFileStream stream(path, TFileStream::Create);
        stream.Write("new", 3);
        // destroyed without Commit
    }
    EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
    // One file in the folder means that no temporary file was left behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1);

    TConfigFile nothing(PathOf("never.cfd"), Version);
    nothing.Save();   // an empty store writes no file
    EXPECT_FALSE(QFile::exists(QString::fromStdString(nothing.Path())));

    TConfigFile unwritable(PathOf("no/such/dir/s.cfd"), Version);
    // Loading passes, since to the store this is just a missing file. The absent folder shows at
    // the save.
    unwritable.Load();
    EXPECT_THROW(unwritable.Save(), EWriteError);
}

TEST_F(ConfigFile, OpenConfigFileReloadsOnlyForAnotherPath)
{
    // The path is folder, name and extension joined as they are, so the folder needs its closing
    // slash.
    const std::string folder = dir_.path().toStdString() + "/";
    std::unique_ptr<TConfigFile> store;
    OpenConfigFile(store, Version, folder, "Vanto7", ".cfd");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Path(), folder + "Vanto7.cfd");
    store->SetInteger(1, 1);
    TConfigFile *first = store.get();
    OpenConfigFile(store, Version, folder, "Vanto7", ".cfd");
    EXPECT_EQ(store.get(), first);
    SaveConfigFile(store.get());
    // A new path replaces the store, so the pointer in first must not be used after this. No such
    // file lies in the temporary folder, hence the single header item.
    OpenConfigFile(store, 1212, folder, "s_vanto_d", ".cfd");
    EXPECT_EQ(store->Version(), 1212);
    EXPECT_EQ(store->Count(), 1);
    SaveConfigFile(nullptr);
}

TEST_F(ConfigFile, CatalogueDefaultsAreStoredOnFirstRead)
{
    TConfigFile store(PathOf("ids.cfd"), Version);
    store.Load();
    EXPECT_EQ(GetIntegerSetting(store, sidLeftBorder), 354);
    EXPECT_EQ(GetIntegerSetting(store, sidSystemDist), 100);
    EXPECT_TRUE(GetBooleanSetting(store, sidPortrait));
    // The default passed here is 0, so the 354 comes from the item that the first catalogue lookup
    // stored.
    EXPECT_EQ(store.GetInteger(sidLeftBorder, 0), 354);
    // The catalogue knows this id as an integer. Asking for a boolean is a mistake in the calling
    // code, so it raises a logic_error and not a file error.
    EXPECT_THROW(GetBooleanSetting(store, sidLeftBorder), std::logic_error);
    EXPECT_EQ(FindSetting(1599), nullptr);
}

// The string table that looks texts up in the file's block answers as the
// store does: the first string item of each id, every other kind passed over,
// and a damaged file refused with the store's message wherever it ends.
TEST_F(ConfigFile, TheStringTableAnswersAsTheStoreDoes)
{
    // 300 characters exceed a one-byte length, so this text needs a longer form than the others.
    const std::string longText(300, 'x');
    const Bytes full = Encoded([&](ValueWriter &w) {
        Header(w, Version, 11);
        w.WriteByte(1);   // a window
        w.WriteInteger(1001);
        for (int32_t field : {-5, 10, 1250, 760})
            w.WriteInteger(field);
        w.WriteBoolean(true);
        w.WriteByte(2);
        w.WriteInteger(12160);
        w.WriteString("OK");
        w.WriteByte(3);   // an integer of the same id: no text
        w.WriteInteger(12161);
        w.WriteInteger(7);
        w.WriteByte(2);
        w.WriteInteger(12162);
        w.WriteString("Abbrechen \xFC");   // Windows-1252: written as UTF-8
        w.WriteByte(2);
        w.WriteInteger(12160);
        w.WriteString("not the first");
        w.WriteByte(8);
        w.WriteInteger(7133);
        // The first word fits a one-byte integer, while the next, 0x01010101, needs four bytes.
        // Passing over the array must therefore follow the tags and cannot assume a fixed size.
        for (int i = 0; i < 8; ++i)
            w.WriteInteger(i * 0x01010101);
        w.WriteByte(2);
        w.WriteInteger(-4);
        w.WriteString(longText);
        w.WriteByte(2);   // a wide string: "Ja\u00E9"
        w.WriteInteger(3);
        w.WriteByte(vaWString);
        w.WriteInt32Raw(3);
        for (uint16_t unit : {u'J', u'a', u'\u00E9'})
            w.WriteWord(unit);
        w.WriteByte(6);   // a last-file item
        w.WriteInteger(12163);
        w.WriteString("/a/b.tsn");
        w.WriteByte(7);
        w.WriteInteger(12164);
        w.WriteDate(45000.5);
        w.WriteByte(2);
        w.WriteInteger(0);
        w.WriteString("");
    });
    // Besides the texts, the list asks for ids that only other kinds carry, for a negative id and
    // zero, and for 99, which is not in the file.
    const std::vector<int32_t> ids = {1001, 12160, 12161, 12162, 12163, 12164, 7133, -4, 3, 0, 99};
    // Loads the same bytes into both readers and compares their error messages, where "none"
    // stands for no error, and then their answer for each id. After a failed load both must find
    // nothing.
    const auto compare = [&](const Bytes &bytes, const std::string &label) {
        const std::string path = PathOf("strings.cfd");
        WriteFile(path, bytes);
        TConfigFile store(path, Version);
        TConfigStrings strings(path, Version);
        std::string storeError = "none", stringsError = "none";
        try {
            store.Load();
        } catch (const SonaviaError &e) {
            storeError = e.what();
        }
        try {
            strings.Load();
        } catch (const SonaviaError &e) {
            stringsError = e.what();
        }
        EXPECT_EQ(stringsError, storeError) << label;
        for (int32_t id : ids) {
            std::string found = "none";
            const bool present = strings.Find(id, found);
            // FindItem leaves the list alone. GetString would add a default for each missing id.
            const auto *item = static_cast<TConfigString *>(store.FindItem(id, TConfigString::ItemKind));
            EXPECT_EQ(present, item != nullptr) << label << ", id " << id;
            if (item)
                EXPECT_EQ(found, item->Value) << label << ", id " << id;
        }
    };
    compare(full, "whole file");
    std::string text;
    // The file still holds the full bytes from the comparison above, so these checks must come
    // before the cuts overwrite it. They pin real values, since two readers with the same mistake
    // would still agree.
    TConfigStrings strings(PathOf("strings.cfd"), Version);
    strings.Load();
    ASSERT_TRUE(strings.Find(12160, text));
    EXPECT_EQ(text, "OK");
    ASSERT_TRUE(strings.Find(3, text));
    EXPECT_EQ(text, "Ja\xE9");
    EXPECT_FALSE(strings.Find(12161, text)) << "an integer item is no text";

    // Every shorter length is tried, from no bytes up to one byte short of the end, so the break
    // falls inside each tag, length and value once.
    for (size_t cut = 0; cut < full.size(); ++cut)
        compare(Bytes(full.begin(), full.begin() + std::ptrdiff_t(cut)), "cut at " + std::to_string(cut));
    Bytes otherVersion = full;
    // Byte 2 is the low byte of the version in the header: 0xE6 becomes 0xE7, which turns 998 into
    // 999.
    otherVersion[2] ^= 1;
    compare(otherVersion, "another version");
    Bytes wrongTag = full;
    wrongTag[full.size() - 2] = vaInt8;   // the last string's tag
    compare(wrongTag, "a wrong tag");

    TConfigStrings missing(PathOf("missing.cfd"), Version);
    missing.Load();
    EXPECT_FALSE(missing.Find(12160, text));
    // The path exists but is a folder, so it counts as unreadable and not as missing.
    TConfigStrings folder(dir_.path().toStdString(), Version);
    EXPECT_THROW(folder.Load(), EReadError);
}
