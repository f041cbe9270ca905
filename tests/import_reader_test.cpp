// The sales-file reader: the code page, the line split and the field positions.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/base/errors.h"
#include "import/recordlayout.h"
#include "import/salesfilereader.h"
#include "import/windows1252.h"

using namespace rp;

namespace {

// Checks the path from raw sales-file bytes to field text: the code-page conversion, the reader
// that cuts a file into records, and the picking of fields by position. The reader tests pass
// bytes to readAll, which writes them to a temporary file, and they compare the type and body of
// the lines that come back. The encoding is settled for a file as a whole, so one malformed
// sequence makes its earlier lines Windows-1252 too. The expected values also fix the limits:
// three characters of type, at most 1000 of body.
struct Split {
    QString type;
    QString body;
    // QVector compares its elements with this, so the EXPECT_EQ calls on whole lists of lines
    // depend on it.
    bool operator==(const Split& o) const { return type == o.type && body == o.body; }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Split.
// The body is shown to 40 characters but its full size is printed, which tells a wrong cut at 1000
// from wrong text.
void PrintTo(const Split& s, std::ostream* os) {
    *os << "{\"" << s.type.toStdString() << "\", \"" << s.body.left(40).toStdString() << "\" ("
        << s.body.size() << ")}";
}

// The indexes are appended to what the caller's vector already holds. The folder and its file go
// away on return, so the result holds only the copied strings.
QVector<Split> readAll(const QByteArray& bytes, QVector<int>* indexes = nullptr, bool* utf8 = nullptr) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VENDAS000001.txt"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes QFile's buffer; without it the reader, which opens the path on its own,
    // could find fewer bytes than were written.
    f.close();
    SalesFileReader reader(path);
    // Asked before the first next(), so the encoding has to be known once the reader is
    // constructed.
    if (utf8) *utf8 = reader.isUtf8();
    QVector<Split> lines;
    SalesLine line;
    while (reader.next(line)) {
        lines.push_back({line.type, line.body});
        if (indexes) indexes->push_back(line.index);
    }
    return lines;
}

}  // namespace

TEST(Windows1252, HighControlRangeIsTheCodePageNotLatin1) {
    EXPECT_EQ(Windows1252::toUnicode(0x80), QChar(0x20AC));  // €
    EXPECT_EQ(Windows1252::toUnicode(0x93), QChar(0x201C));  // “
    EXPECT_EQ(Windows1252::toUnicode(0x94), QChar(0x201D));  // ”
    EXPECT_EQ(Windows1252::toUnicode(0x96), QChar(0x2013));  // –
    EXPECT_EQ(Windows1252::toUnicode(0x9F), QChar(0x0178));  // Ÿ
    EXPECT_EQ(Windows1252::toUnicode(0x8D), QChar(0x008D));  // undefined: kept
    EXPECT_EQ(Windows1252::decode(QByteArray("Jos\xE9 Con\xE7\xE3o")), QStringLiteral("José Conção"));
}

TEST(Windows1252, EveryByteSurvivesTheRoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QString text = Windows1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Windows1252::encode(text), all);
    // The default mode puts one question mark for a character outside the code page, so the text
    // keeps its length.
    EXPECT_EQ(Windows1252::encode(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
}

TEST(Windows1252, StrictEncodingTakesOnlyTheCodePagesOwnCharacters) {
    const auto strict = [](const QString& text) {
        return Windows1252::encode(text, Windows1252::Mode::Strict);
    };
    // The literal is broken before the 5 because a hex escape takes every hex digit that follows,
    // and \x935 would be read as one value.
    EXPECT_EQ(strict(QStringLiteral("ação “5” – € Ÿ")), QByteArray("a\xe7\xe3o \x93"
                                                                   "5\x94 \x96 \x80 \x9f"));
    // The undefined bytes decode to themselves, but no writer of ours may put one in a file.
    for (const char16_t undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_THROW(strict(QString(QChar(undefined))), rp::Error) << int(undefined);
    // The default mode turns this same text into "a?b"; strict mode must throw instead of losing
    // the character.
    EXPECT_THROW(strict(QStringLiteral("a\u4E2Db")), rp::Error);
    EXPECT_THROW(strict(QStringLiteral("Ω")), rp::Error);
}

TEST(SalesFileReader, SplitsLinesAsTheDeviceWritesThem) {
    const QString longBody = QString(1200, QLatin1Char('x'));
    struct Case {
        const char* name;
        QByteArray bytes;
        QVector<Split> expected;
    };
    // A line feed ends a line and a carriage return just before it belongs to the break, so "\n"
    // alone is one empty record while "PEDabc\n" is still one. Of the 1200-character body the last
    // 200 are dropped, and the next record starts at its own type.
    const QVector<Case> cases = {
        {"empty file", "", {}},
        {"no final break", "PEDabc", {{"PED", "abc"}}},
        {"final LF adds no record", "PEDabc\n", {{"PED", "abc"}}},
        {"CR LF", "PEDa\r\nITEb\r\n", {{"PED", "a"}, {"ITE", "b"}}},
        {"empty line in the middle", "PEDa\n\r\nITEb", {{"PED", "a"}, {"", ""}, {"ITE", "b"}}},
        {"only a line break", "\n", {{"", ""}}},
        {"short lines", "PE\nPED\nP\r\n", {{"PE", ""}, {"PED", ""}, {"P", ""}}},
        {"lower case and blank kept as they are", "ped1\n PED2\n", {{"ped", "1"}, {" PE", "D2"}}},
        {"a lone CR is no line break", "PEDa\rb\n", {{"PED", "a\rb"}}},
        {"body cut at 1000",
         "CLI" + longBody.toLatin1() + "\r\nOBSz",
         {{"CLI", longBody.left(1000)}, {"OBS", "z"}}},
        {"CR right after a full body",
         "CLI" + longBody.left(1000).toLatin1() + "\r\n",
         {{"CLI", longBody.left(1000)}}},
        {"Windows-1252 body",
         "CLIS\xE3o Jos\xE9 \x93"
         "A\x94 \x80\r\n",
         {{"CLI", QStringLiteral("São José “A” €")}}},
    };
    for (const Case& c : cases) EXPECT_EQ(readAll(c.bytes), c.expected) << c.name;
}

TEST(SalesFileReader, ReadsAWellFormedUtf8FileAsUtf8) {
    const QString accents = QStringLiteral("São José “A” €");
    // Each of these takes two bytes in UTF-8, so a cut made at 1000 bytes would leave only 500
    // characters.
    const QString a1200(1200, QChar(0xE3));  // ã
    struct Case {
        const char* name;
        QByteArray bytes;
        QVector<Split> expected;
        bool utf8;
    };
    // In the chunk case 3 + 65532 bytes come before the accent, so its first byte is number 65536,
    // the last of the first chunk. The accent lies past the 1000 characters kept, so only the utf8
    // flag can show that it was misjudged.
    const QVector<Case> cases = {
        {"UTF-8", "CLI" + accents.toUtf8() + "\r\nPEDx\r\n", {{"CLI", accents}, {"PED", "x"}}, true},
        // The second byte of the "ã" opens the reader's second 64 KiB chunk.
        {"a character across read chunks",
         "ITE" + QByteArray(65532, 'a') + "\xC3\xA3\n",
         {{"ITE", QString(1000, QLatin1Char('a'))}},
         true},
        {"byte-order mark", "\xEF\xBB\xBFPEDabc\r\n", {{"PED", "abc"}}, true},
        {"accent in the record type",
         "\xC3\xA3"
         "BCdef\n",
         {{QStringLiteral("ãBC"), "def"}},
         true},
        {"body cut at 1000 characters, not bytes",
         "CLI" + a1200.toUtf8() + "\r\nOBS" + a1200.left(1000).toUtf8() + "\r\n",
         {{"CLI", a1200.left(1000)}, {"OBS", a1200.left(1000)}},
         true},
        {"beyond U+FFFF: one character, shown as ?", "OBS\xF0\x9F\x98\x80z\n", {{"OBS", "?z"}}, true},
        // Not UTF-8: read as Windows-1252, as always.
        {"ASCII", "PEDabc\r\n", {{"PED", "abc"}}, false},
        {"Windows-1252", "CLIS\xE3o Jos\xE9\r\n", {{"CLI", QStringLiteral("São José")}}, false},
        {"UTF-8 then a Windows-1252 byte further on",
         "CLI\xC3\xA3\nCLI\xE9\n",
         {{"CLI", QStringLiteral("Ã£")}, {"CLI", QStringLiteral("é")}},
         false},
        {"overlong form", "CLI\xC0\xAF\n", {{"CLI", QStringLiteral("À¯")}}, false},
        {"encoded surrogate", "CLI\xED\xA0\x80\n", {{"CLI", QStringLiteral("í\u00A0€")}}, false},
        {"sequence cut by the end of the file", "CLI\xC3\xA3\xC3", {{"CLI", QStringLiteral("Ã£Ã")}}, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if readAll leaves it
        // unset.
        bool utf8 = !c.utf8;
        EXPECT_EQ(readAll(c.bytes, nullptr, &utf8), c.expected) << c.name;
        EXPECT_EQ(utf8, c.utf8) << c.name;
    }
}

TEST(SalesFileReader, NumbersLinesFromZeroAcrossReadChunks) {
    // Lines longer than the read chunk, and lines that straddle chunk ends.
    QByteArray bytes;
    QVector<Split> expected;
    for (int i = 0; i < 40; ++i) {
        // Every third body is longer than a 64 KiB chunk. The others run from 998 to 1035
        // characters, so they fall on both sides of the 1000 limit: i = 2 gives 999 and i = 4
        // gives 1001.
        const int length = (i % 3 == 0) ? 70000 : 997 + i;
        // Neighbouring records get different letters, so a lost, repeated or swapped line shows in
        // the comparison.
        const QByteArray body(length, char('a' + i % 26));
        bytes += "ITE" + body + (i % 2 ? "\r\n" : "\n");
        expected.push_back({"ITE", QString::fromLatin1(body.left(1000))});
    }
    QVector<int> indexes;
    EXPECT_EQ(readAll(bytes, &indexes), expected);
    ASSERT_EQ(indexes.size(), 40);
    for (int i = 0; i < indexes.size(); ++i) EXPECT_EQ(indexes[i], i);
}

TEST(SalesFileReader, MissingFileIsAnError) {
    QTemporaryDir dir;
    // The constructor itself must throw; no line is asked for.
    EXPECT_THROW(SalesFileReader(dir.filePath(QStringLiteral("nada.txt"))), std::exception);
}

TEST(SalesFileReader, RefusesWhatIsNotARegularFile) {
    // Even when something else took a listed file's place: /dev/null would
    // read as an empty sales file, /dev/zero as one endless line.
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("VENDAS000001.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    // A device, a symbolic link to it and a folder. The message must name the path as it was
    // given, so for the link it is the link's own path and not its target.
    for (const QString& path : {QStringLiteral("/dev/null"), link, dir.path()}) {
        try {
            SalesFileReader reader(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.text(), QStringLiteral("O arquivo \"%1\" não é um arquivo comum").arg(path));
        }
    }
}

TEST(RecordLayout, TakesThePartPresentOnShortBodies) {
    const QString body = QStringLiteral("123456789");
    EXPECT_EQ(RecordLayout::take(body, 1, 6), QStringLiteral("123456"));
    // Positions count from 1: ten characters are asked for from the seventh, and the three that
    // exist come back.
    EXPECT_EQ(RecordLayout::take(body, 7, 10), QStringLiteral("789"));
    EXPECT_EQ(RecordLayout::take(body, 10, 5), QString());
    // QString() compares equal to any empty string, so the check above can't tell null from empty;
    // this one requires a string that is empty but not null.
    EXPECT_FALSE(RecordLayout::take(body, 30, 5).isNull());
    // The 448 blanks put the flag at position 449.
    EXPECT_TRUE(RecordLayout::isCompany(QString(448, QLatin1Char(' ')) + QLatin1Char('J')));
    // Only a capital J marks a company. The last entry adds nothing, so that body ends just before
    // the flag's position.
    for (const QString& flag : {QStringLiteral("j"), QStringLiteral("F"), QStringLiteral(" "), QString()})
        EXPECT_FALSE(RecordLayout::isCompany(QString(448, QLatin1Char(' ')) + flag)) << flag.toStdString();
}
