// Names in any script: a MIDI file's UTF-8 names keep every character in the
// song, in its text form (UTF-8 once a name needs it) and in its binary form,
// while a song whose names fit the code page is written as before.
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "document/songscores.h"
#include "foundation/codepage.h"
#include "foundation/stream.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string NamesFixture = SONAVIA_TEST_DATA "/unicode-names.mid";
const QString SongTitle = QStringLiteral("Песня — 歌 — Pieśń");
const QStringList TrackNames = {QStringLiteral("Скрипка — 小提琴"), QStringLiteral("Wiolonczela — Pieśń"),
                                QStringLiteral("Gęśl — Grüße")};

// The names of the tracks that hold parts, in track order, as a window shows them.
QStringList ShownTrackNames(const TTapeSong &song)
{
    QStringList names;
    for (int t = 2; t <= TTapeSong::TrackCount; ++t)
        if (song.Track(t)->Parts->Count() > 0)
            names << ToQString(song.Track(t)->TrackName);
    return names;
}

// The title of the score's head.
QString ShownTitle(const TTapeSong &song)
{
    const TScoreData *score = song.GetScoreData(0);
    return score && score->PrintSection ? ToQString(score->PrintSection->Ti1) : QString();
}

std::string FileBytes(const std::string &path)
{
    TFileStream file(path, TFileStream::OpenRead);
    std::string bytes(size_t(file.Size()), '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

std::unique_ptr<TTapeSong> Reopened(const std::string &path)
{
    std::unique_ptr<TTapeSong> song;
    EXPECT_TRUE(OpenSongFile(path, song, false));
    return song;
}

} // namespace

TEST(UnicodeNames, AMidiFilesCyrillicChineseAndPolishNamesComeBackFromBothSongForms)
{
    TOpenedFile opened = OpenAnyFile(NamesFixture);
    ASSERT_TRUE(opened.Song) << opened.Error;
    TTapeSong &song = *opened.Song;
    ASSERT_TRUE(BuildScoreData(song, false, TSongScoreDefaults{}));
    EXPECT_EQ(ShownTrackNames(song), TrackNames);
    EXPECT_EQ(ShownTitle(song), SongTitle);

    QTemporaryDir dir;
    // The text form: UTF-8 after a byte order mark, never the program's marks.
    const std::string text = FromQString(dir.filePath("names.tsn"));
    SaveSongText(text, song, 0);
    const std::string bytes = FileBytes(text);
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF<WOX Song>"));
    for (const QString &name : TrackNames)
        EXPECT_NE(bytes.find(name.toStdString()), std::string::npos) << name.toStdString();
    EXPECT_EQ(bytes.find(ForeignMark), std::string::npos);
    // The binary form tags its names UTF-8; the texts it holds as bytes
    // keep the marks, and asking first names their characters.
    std::string eightBit;
    BinaryFormLosses(song, &eightBit);
    EXPECT_EQ(QString::fromStdString(eightBit), QStringLiteral("Песня歌śń"));
    const std::string binary = FromQString(dir.filePath("binary.tsn"));
    SaveSongBinary(binary, song);

    for (const std::string &file : {text, binary}) {
        SCOPED_TRACE(file);
        const std::unique_ptr<TTapeSong> back = Reopened(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(ShownTrackNames(*back), TrackNames);
        EXPECT_EQ(ShownTitle(*back), SongTitle);
    }
    // Read back from UTF-8 the text form is the same text form again.
    const std::unique_ptr<TTapeSong> back = Reopened(text);
    EXPECT_EQ(TextFormDifferences(song, *back), std::vector<std::string>{"SongName"});
}

TEST(UnicodeNames, ASongWhoseNamesFitTheCodePageKeepsItsTextFormInCodePageBytes)
{
    QTemporaryDir dir;
    const std::string file = FromQString(dir.filePath("plain.tsn"));
    TTapeSong song(file);
    TTrackHeader &track = *song.Track(2);
    track.Condition = 0;
    int index = -1;
    track.CreatePart("", 0, 96, 2, 1, 0, index);
    track.TrackName = FromQString(QStringLiteral("Grüße — “Solo”"));
    SaveSongText(file, song, 0);
    const std::string bytes = FileBytes(file);
    EXPECT_TRUE(bytes.starts_with("<WOX Song>"));
    EXPECT_NE(bytes.find("Gr\xFC\xDF" "e \x97 \x93Solo\x94"), std::string::npos);
    const std::unique_ptr<TTapeSong> back = Reopened(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(ToQString(back->Track(2)->TrackName), QStringLiteral("Grüße — “Solo”"));
}

TEST(UnicodeNames, TheTextFormsHeadIsKnownWithOrWithoutAByteOrderMark)
{
    const struct {
        std::string head;
        bool song;
    } cases[] = {
        {"<WOX Song>\r\n", true},
        {"\xEF\xBB\xBF<WOX Song>\r\n", true},
        {"\xEF\xBB\xBF", false},
        {"\xEF\xBB<WOX Song>", false},
        {" <WOX Song>", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(StartsAsSongText(c.head), c.song);
    }
    // After the mark, lines are UTF-8; without it, code-page bytes.
    EXPECT_EQ(SongTextLines("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F\r\n\xE6\xAD\x8C"),
              (std::vector<std::string>{"Gr\xFC\xDF", "\x1A\xE6\xAD\x8C"}));
    EXPECT_EQ(SongTextLines("Gr\xC3\xBC\r\n"), (std::vector<std::string>{"Gr\xC3\xBC"}));
}
