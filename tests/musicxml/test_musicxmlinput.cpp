// MusicXML files as outside input: files that are refused, damaged files,
// values that cannot be used, the probe, progress and cancelling.
#include "musicxml/musicxmltest.h"

#include "document/song.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <regex>

namespace {

using Notes = std::vector<std::string>;

// The span looks at the string's own memory and nothing is copied, so the string must outlive it.
// In the probe test the case table owns the text during the whole call.
std::span<const uint8_t> Bytes(const std::string &text)
{
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

// The empty new song: no notes, no texts, the default title.
void ExpectEmptyNewSong(TTapeSong &song)
{
    // These checks let the test run on after a failure, and song is a reference, so a caller must
    // assert that read.Song is set before dereferencing it for this function.
    EXPECT_EQ(song.SongName, "Noname.tsn");
    EXPECT_TRUE(NoteList(song).empty());
    EXPECT_EQ(song.KaraokeList.Count(), 0);
    // The printed title is kept apart from SongName and its default has no extension: "Noname"
    // against "Noname.tsn".
    EXPECT_EQ(song.GetScoreData(0)->PrintSection->Ti1, "Noname");
}

// The plain text and partwise cases carry a readable title, the partwise one a note as well. Had
// the reader taken over content before it knew the root element, TitleRead or the note list would
// show it.
TEST(MusicXmlInput, FilesThatAreNoTimewiseScoreGiveTheEmptyNewSongAndAMessage)
{
    const struct {
        const char *Name;
        // The two cases with zero bytes are built with an explicit length, 14 and 10. Without it
        // the constructor would stop at the first zero, and "binary" would shrink to its four
        // letters MThd.
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"binary", std::string("MThd\0\0\0\6\0\1\0\2\1\xe0", 14)},
        {"plain text", "<movement-title>Title</movement-title> but no XML document"},
        {"partwise", "<?xml version=\"1.0\"?>\n<!DOCTYPE score-partwise>\n<score-partwise version=\"3.1\">"
                     "<movement-title>T</movement-title><part id=\"P1\"><measure number=\"1\">" +
                         Note("C4", 4) + "</measure></part></score-partwise>"},
        {"another root", "<?xml version=\"1.0\"?>\n<opus><title>T</title></opus>"},
        {"compressed", std::string("PK\3\4\24\0\0\0\10\0", 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMusicXmlImport read = ReadScore(c.Bytes);
        // ASSERT and not EXPECT, because the end of the loop body dereferences the song and a null
        // pointer there would crash the whole test program.
        ASSERT_TRUE(read.Song) << "the song is handed out also when nothing was read";
        EXPECT_FALSE(read.Ok);
        EXPECT_FALSE(read.TitleRead);
        EXPECT_TRUE(HasIssue(read, TMusicXmlIssue::NotMusicXml));
        ExpectEmptyNewSong(*read.Song);
    }
}

TEST(MusicXmlInput, AMissingFileIsReported)
{
    // No file of this name may exist in the temporary folder, or the import would not end with
    // NotFound.
    const TMusicXmlImport read = ImportMusicXML(QDir::tempPath().toStdString() + "/sonavia-no-such-file.xml");
    ASSERT_TRUE(read.Song);
    EXPECT_FALSE(read.Ok);
    // The size is asserted first because the next two checks index Messages[0].
    ASSERT_EQ(read.Messages.size(), 1u);
    EXPECT_EQ(read.Messages[0].Issue, TMusicXmlIssue::NotFound);
    // Just the file name is looked for, since the folder in front of it differs between machines.
    EXPECT_NE(read.Messages[0].Text.find("sonavia-no-such-file.xml"), std::string::npos);
    ExpectEmptyNewSong(*read.Song);
}

TEST(MusicXmlInput, ADamagedFileKeepsWhatWasReadBeforeTheDamage)
{
    // The whole score is well-formed, and the first two cases are prefixes of it. E4 is the second
    // note of measure 2, so a cut at its step leaves D4 complete and E4 unfinished.
    const std::string whole = TimewiseScore("<movement-title>Cut</movement-title>" + Measure(1, Note("C4", 4)) +
                                            Measure(2, Note("D4", 4) + Note("E4", 4)));
    const struct {
        const char *Name;
        std::string Xml;
        // Entries read "start-end:key" in ticks. "384-400:62" is D4 at the start of bar 2: a bar
        // has 384 ticks, and 4 duration units take 16 here. The second case ends ten characters
        // into the tag, at "<measure n", so bar 2 adds nothing. In the third the measure closes
        // while its part is still open; D4 came before that and stays, E4 in measure 3 is lost.
        Notes Expected;
    } cases[] = {
        {"cut inside a note", whole.substr(0, whole.find("<step>E")), {"0-16:60", "384-400:62"}},
        {"cut inside a tag", whole.substr(0, whole.find("<measure number=\"2\">") + 10), {"0-16:60"}},
        {"a closing tag that does not match",
         TimewiseScore(Measure(1, Note("C4", 4)) + "<measure number=\"2\"><part id=\"P1\">" + Note("D4", 4) +
                       "</measure>" + Measure(3, Note("E4", 4))),
         {"0-16:60", "384-400:62"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMusicXmlImport read = ReadScore(c.Xml);
        ASSERT_TRUE(read.Song);
        // Ok is false although notes were read, so a failed import must not be taken for an empty
        // song.
        EXPECT_FALSE(read.Ok);
        EXPECT_TRUE(HasIssue(read, TMusicXmlIssue::XmlError));
        EXPECT_EQ(NoteList(*read.Song), c.Expected);
        // The message says where the XML is damaged.
        for (const TMusicXmlMessage &m : read.Messages)
            if (m.Issue == TMusicXmlIssue::XmlError)
                EXPECT_TRUE(std::regex_search(m.Text, std::regex("at line [0-9]+, column [0-9]+ \\(.+\\)")))
                    << m.Text;
    }
}

TEST(MusicXmlInput, UnusableValuesAreSkippedWithAMessage)
{
    const auto attributes = [](const std::string &inside) { return "<attributes>" + inside + "</attributes>"; };
    // Rejected divisions leave the last usable value in force: after Divisions(1) a unit is 96
    // ticks, and the note behind the rejected 0 still runs from 96 to 192. With no usable value
    // before it, 4 units take 16 ticks.
    const struct {
        const char *Name;
        // Halves of a semitone go to the even neighbour: alter 0.5 counts as 0 and gives key 60,
        // 1.5 counts as 2 and gives key 62. With octave 4.5 the octave adds nothing, so D becomes
        // key 2, where octave 4 would give 62.
        std::string Measures;
        // A note whose key cannot be used still takes its time. G#9 would be key 128 and C-2 key
        // -12; neither is placed, yet the C4 behind them starts at tick 16 and not at 0.
        TMusicXmlIssue Issue;
        // A D4 of 2000000000 quarters would end near tick 192000000000, more than 32 bits hold,
        // and is dropped. Measure 20000 is dropped too, but reading goes on and measure 2 still
        // starts at 384. The backup of 8 units after a note of 4 stops at the start of the bar, so
        // D4 begins at 0 together with C4.
        Notes Expected;
    } cases[] = {
        {"divisions 0", Measure(1, Divisions(1) + Note("C4", 1) + Divisions(0) + Note("D4", 1)),
         TMusicXmlIssue::BadDivisions, {"0-96:60", "96-192:62"}},
        {"negative divisions", Measure(1, Divisions(-4) + Note("C4", 4)), TMusicXmlIssue::BadDivisions, {"0-16:60"}},
        {"divisions no number", Measure(1, attributes("<divisions>four</divisions>") + Note("C4", 4)),
         TMusicXmlIssue::BadDivisions, {"0-16:60"}},
        {"beats 0", Measure(1, attributes("<time><beats>0</beats><beat-type>4</beat-type></time>")),
         TMusicXmlIssue::BadTimeSignature, {}},
        {"beat type 3", Measure(1, attributes("<time><beats>4</beats><beat-type>3</beat-type></time>")),
         TMusicXmlIssue::BadTimeSignature, {}},
        {"beats 300", Measure(1, attributes("<time><beats>300</beats><beat-type>4</beat-type></time>")),
         TMusicXmlIssue::BadTimeSignature, {}},
        {"fifths 9", Measure(1, attributes("<key><fifths>9</fifths></key>")), TMusicXmlIssue::BadKeySignature, {}},
        {"fifths a fraction", Measure(1, attributes("<key><fifths>1.5</fifths></key>")),
         TMusicXmlIssue::BadKeySignature, {}},
        {"a quarter tone", Measure(1, "<note><pitch><step>C</step><alter>0.5</alter><octave>4</octave></pitch>"
                                      "<duration>4</duration></note>"),
         TMusicXmlIssue::Microtone, {"0-16:60"}},
        {"three quarter tones", Measure(1, "<note><pitch><step>C</step><alter>1.5</alter><octave>4</octave></pitch>"
                                           "<duration>4</duration></note>"),
         TMusicXmlIssue::Microtone, {"0-16:62"}},
        {"octave a fraction", Measure(1, "<note><pitch><step>D</step><octave>4.5</octave></pitch>"
                                         "<duration>4</duration></note>"),
         TMusicXmlIssue::BadNumber, {"0-16:2"}},
        {"duration no number", Measure(1, Note("C4", 4) + "<note><pitch><step>D</step><octave>4</octave></pitch>"
                                                          "<duration>x</duration></note>"),
         TMusicXmlIssue::BadNumber, {"0-16:60", "16-32:62"}},
        {"duration below 0", Measure(1, Note("C4", 4) + "<note><pitch><step>D</step><octave>4</octave></pitch>"
                                                       "<duration>-5</duration></note>"),
         TMusicXmlIssue::BadNumber, {"0-16:60", "16-32:62"}},
        {"key above 127", Measure(1, Note("G#9", 4) + Note("C4", 4)), TMusicXmlIssue::KeyOutOfRange, {"16-32:60"}},
        {"key below 0", Measure(1, Note("C-2", 4) + Note("C4", 4)), TMusicXmlIssue::KeyOutOfRange, {"16-32:60"}},
        {"a note beyond the last bar", Measure(1, Divisions(1) + Note("C4", 1) + Note("D4", 2000000000)),
         TMusicXmlIssue::TickOutOfRange, {"0-96:60"}},
        {"a measure beyond the last bar",
         Measure(1, Note("C4", 4)) + Measure(20000, Note("D4", 4)) + Measure(2, Note("E4", 4)),
         TMusicXmlIssue::BarOutOfRange, {"0-16:60", "384-400:64"}},
        {"a backup before the measure",
         Measure(1, Note("C4", 4) + "<backup><duration>8</duration></backup>" + Note("D4", 4)),
         TMusicXmlIssue::BackupBeforeBar, {"0-16:60", "0-16:62"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TMusicXmlImport read = ReadScore(TimewiseScore(c.Measures));
        ASSERT_TRUE(read.Song);
        EXPECT_TRUE(read.Ok) << "a value that cannot be used does not fail the file";
        EXPECT_TRUE(HasIssue(read, c.Issue));
        EXPECT_EQ(NoteList(*read.Song), c.Expected);
        // A rejected signature must leave the default in place: bar 2 starts at 384, four quarters
        // of 96 ticks. Had beats 0 been taken over, bar 1 would have no length.
        EXPECT_EQ(read.Song->TaktArtList.BarToTick(2), 384) << "no time signature changed";
        EXPECT_EQ(read.Song->TuneList.KeyAtBar(1), 0) << "no key changed";
    }
}

TEST(MusicXmlInput, MessagesOfOneKindAreListedTenTimesThenCounted)
{
    std::string measures;
    for (int bar = 1; bar <= 25; ++bar)
        measures += Measure(bar, Divisions(0));
    const TMusicXmlImport read = ReadScore(TimewiseScore(measures));
    // The 25 bars raise one message each. Ten are listed at index 0 to 9, and the other 15 are
    // summed up in one entry at index 10, which makes 11. The size has to hold before the lines
    // below may index the list.
    ASSERT_EQ(read.Messages.size(), 11u);
    EXPECT_EQ(read.Messages[9].Issue, TMusicXmlIssue::BadDivisions);
    EXPECT_EQ(read.Messages[10].Issue, TMusicXmlIssue::MoreMessages);
    EXPECT_EQ(read.Messages[10].Text, "15 further messages about unusable divisions are not listed.");
}

TEST(MusicXmlInput, HostileDocumentsEndWithAMessage)
{
    // Entities that expand to a billion characters, and elements nested a
    // hundred thousand deep inside a part.
    std::string entities = "<?xml version=\"1.0\"?>\n<!DOCTYPE score-timewise [\n<!ENTITY e0 \"aaaaaaaaaa\">\n";
    // Each level names the one below it ten times: e0 is 10 characters, e1 is 100 and e9 is
    // 10000000000. The document itself stays tiny, so the cost would arise in expanding it.
    for (int level = 1; level <= 9; ++level) {
        entities += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            entities += "&e" + std::to_string(level - 1) + ";";
        entities += "\">\n";
    }
    entities += "]>\n<score-timewise><movement-title>&e9;</movement-title></score-timewise>\n";
    // The tags are opened and not closed. A reader that recursed once for each element could run
    // out of stack here.
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    const std::string deep = TimewiseScore(Measure(1, nested + Note("C4", 4)));
    for (const std::string &xml : {entities, deep}) {
        const TMusicXmlImport read = ReadScore(xml);
        ASSERT_TRUE(read.Song);
        EXPECT_FALSE(read.Ok);
        // No particular issue is demanded, because the two documents may be stopped for different
        // reasons. What counts is a failed read that comes back with a song and a message.
        EXPECT_FALSE(read.Messages.empty());
    }
}

TEST(MusicXmlInput, TextsAreConvertedToTheCodePageKeepingWhatItLacks)
{
    const TMusicXmlImport read =
        ReadScore(TimewiseScore("<movement-title>Gr\xc3\xbc\xc3\x9f Gott \xe2\x82\xac \xe4\xb8\xad</movement-title>"
                                "<identification><creator type=\"Komponist\">&#233;&lt;&amp;</creator>"
                                "</identification>"));
    // The euro sign takes three bytes in UTF-8 and becomes the single byte 0x80. The last
    // character has no place in the code page and is kept as 0x1A followed by its three UTF-8
    // bytes, so it can still be told what stood there.
    EXPECT_EQ(read.Song->GetScoreData(0)->PrintSection->Ti1, "Gr\xfc\xdf Gott \x80 \x1A\xe4\xb8\xad");
    // References are resolved before the conversion: number 233 becomes the byte 0xE9, and the
    // escaped signs come out as plain characters.
    EXPECT_EQ(read.Song->GetScoreData(0)->PrintSection->TeR1, "\xe9<&");
}

TEST(MusicXmlInput, BytesThatAreNotUtf8AreReadAsUnknownCharacters)
{
    // FC and DF are single-byte letters here and do not form valid UTF-8. The same body is read
    // twice, so the declared encoding makes the difference between the two results.
    const std::string body = "<movement-title>Gr\xfc\xdf Gott</movement-title>" + Measure(1, Note("C4", 4));
    const TMusicXmlImport read = ReadScore(TimewiseScore(body));
    EXPECT_TRUE(read.Ok);
    EXPECT_TRUE(HasIssue(read, TMusicXmlIssue::NotUtf8));
    // Two bad bytes give two question marks, one for each byte. The text around them and the notes
    // survive, and the file counts as read.
    EXPECT_EQ(read.Song->GetScoreData(0)->PrintSection->Ti1, "Gr?? Gott");
    EXPECT_EQ(NoteList(*read.Song), Notes{"0-16:60"});

    // A file that declares its single-byte encoding is read in it.
    const TMusicXmlImport latin = ReadScore("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                            "<score-timewise>" + body + "</score-timewise>");
    EXPECT_TRUE(latin.Ok);
    EXPECT_TRUE(latin.Messages.empty());
    EXPECT_EQ(latin.Song->GetScoreData(0)->PrintSection->Ti1, "Gr\xfc\xdf Gott");
}

TEST(MusicXmlInput, ProgressIsReportedByMeasureAndCancellingLeavesNoSong)
{
    std::string measures;
    for (int bar = 1; bar <= 200; ++bar)
        measures += Measure(bar, Note("C4", 4) + Note("D4", 4) + Note("E4", 4) + Note("F4", 4));
    const std::string xml = TimewiseScore(measures);

    std::vector<int> reported;
    // The callback gets the progress in thousandths and answers whether to go on.
    const TMusicXmlImport whole = ReadScore(xml, [&](int perMille) {
        reported.push_back(perMille);
        return true;
    });
    EXPECT_TRUE(whole.Ok);
    EXPECT_EQ(whole.NotesPlaced, 800);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // Sorted and without equal neighbours together mean strictly rising values.
    EXPECT_EQ(std::adjacent_find(reported.begin(), reported.end()), reported.end()) << "each value once";
    EXPECT_EQ(reported.back(), 1000);

    int calls = 0;
    // The callback answers true, true and then false on its third call. That calls stays at 3
    // shows that nothing is reported after the refusal.
    const TMusicXmlImport cancelled = ReadScore(xml, [&](int) { return ++calls < 3; });
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_FALSE(cancelled.Ok);
    // Refused and damaged files still hand out a song, a cancelled import does not, so callers
    // must test the pointer here.
    EXPECT_FALSE(cancelled.Song) << "no half-built song";
}

TEST(MusicXmlInput, TheProbeTellsATimewiseScoreByItsRootElement)
{
    // The root alone is a tag that is not closed and still passes, so the probe does not need a
    // complete document. The bare word without angle brackets does not pass.
    const struct {
        const char *Name;
        std::string Bytes;
        bool Expected;
    } cases[] = {
        {"declaration and document type", TimewiseScore(""), true},
        {"the root alone", "<score-timewise version=\"2.0\">", true},
        {"on one line", "<?xml version=\"1.0\"?><!DOCTYPE score-timewise><score-timewise/>", true},
        {"partwise", "<?xml version=\"1.0\"?>\n<!DOCTYPE score-partwise>\n<score-partwise/>", false},
        {"empty", "", false},
        {"no XML", "score-timewise", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string description;
        EXPECT_EQ(ProbeMusicXML(Bytes(c.Bytes), description), c.Expected);
        // The description of an accepted file does not follow its version attribute: the case with
        // version 2.0 also gives "MusicXML Version = 1".
        EXPECT_EQ(description, c.Expected ? "MusicXML Version = 1" : "Load-Error");
    }
}

TEST(MusicXmlInput, TheFileProbeReadsTheFile)
{
    // Both probes share this string, so the second one must overwrite the text left by the first.
    std::string description;
    EXPECT_TRUE(ProbeMusicXMLFile(SONAVIA_TEST_DATA "/voices.xml", description));
    EXPECT_EQ(description, "MusicXML Version = 1");
    EXPECT_FALSE(ProbeMusicXMLFile(QDir::tempPath().toStdString() + "/sonavia-no-such-file.xml", description));
    EXPECT_EQ(description, "Load-Error");
}

}   // namespace
