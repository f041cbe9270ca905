// The reports written as PDF files, by the report forms and by `relatorio --pdf`.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "app/cli/cli.h"
#include "data/base/errors.h"
#include "data/tables/cursor.h"
#include "reports/relatorioanalitico.h"
#include "reports/relatoriosintetico.h"
#include "support/smalldisk.h"
#include "support/testinstall.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A file that cannot be opened reads as an empty array, so the checks for the "%PDF-" start fail
// on it in the ordinary way.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Page objects of the file ("/Type /Page", not the "/Pages" tree).
int pageCount(const QByteArray& pdf) {
    // The lookahead refuses a letter after "/Page", which is what keeps "/Pages" out of the count.
    // Latin-1 turns every byte into one character, so binary streams in the file cannot upset the
    // search. Only page objects stored as plain text are found.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(pdf).count(page));
}

// The text poppler reads back from the file, when its tools are installed.
QString pdfText(const QString& path) {
    // An empty result stands for "no tool", and callers then leave out their text checks. The
    // final "-" sends the text to standard output, and -layout keeps words of one printed line
    // together.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test gets its own fixture object, and so its own install and staged rows. `t` refers to
// cursors obtained from `install`, so `install` has to stay declared first.
class ReportPdf : public ::testing::Test {
protected:
    rp::test::TestInstall install;
    rp::WindowCursors& t = install.tabelas();

    void SetUp() override {
        // The code is stored with its six digits, while the tests ask for the report with both
        // "12" and "000012". The accented name lets the text check notice a wrong encoding.
        install.exec(QStringLiteral("RETAGUARDA"),
                     QStringLiteral("INSERT INTO ACADVEND (CODIGO, NOME) VALUES (?, ?)"),
                     {QStringLiteral("000012"), QStringLiteral("JOSÉ DA CONCEIÇÃO")});
    }

    // Stages `count` orders with one item each, numbered from 300; an item carries the NUMERO and
    // SEQ of its order. With 60 orders the last number is 300 + 59 = 359, which the page test
    // looks for.
    void stageOrders(int count) {
        for (int i = 0; i < count; ++i) {
            t.Pedidos.append();
            t.Pedidos.setText(QStringLiteral("NUMERO"), QString::number(300 + i));
            t.Pedidos.setText(QStringLiteral("DATA"), QStringLiteral("02/04/2026"));
            t.Pedidos.setText(QStringLiteral("NOMECLIENTE"), QStringLiteral("PADARIA SÃO JOSÉ"));
            // Chosen to need both separators: it is expected in print as "1.234,50".
            t.Pedidos.setNumber(QStringLiteral("VLTOTAL"), 1234.5);
            t.Pedidos.setNumber(QStringLiteral("SEQ"), 0);
            t.Pedidos.setNumber(QStringLiteral("ORDEM"), i);
            t.Pedidos.post();
            t.Itens.append();
            t.Itens.setText(QStringLiteral("NUMERO"), QString::number(300 + i));
            t.Itens.setNumber(QStringLiteral("SEQ"), 0);
            t.Itens.setText(QStringLiteral("PRODUTO"), QStringLiteral("P9"));
            t.Itens.setText(QStringLiteral("DESCRICAO"), QStringLiteral("LEITE CONDENSADO"));
            t.Itens.setNumber(QStringLiteral("QUANTIDADE"), 2);
            t.Itens.post();
        }
    }
};

TEST_F(ReportPdf, BothReportsWriteAValidFileWithTheirPages) {
    // 60 synthetic lines need two pages; 60 analytic orders of one item need
    // 60 * (14.29 + 5.03 + 7.41) mm below the header: seven pages.
    stageOrders(60);
    // The analytic figure follows from 60 * 26.73 = 1603.8 mm: six pages would have to hold 267.3
    // mm each. A change to the band heights or the page size can move either count.
    const struct {
        const char* name;
        int pages;
    } cases[] = {{"sintetico", 2}, {"analitico", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = install.path(QStringLiteral("%1.pdf").arg(QLatin1String(c.name)));
        // Wrapped in QByteArray to compare the characters; == between two plain char pointers
        // would compare addresses.
        if (QByteArray(c.name) == "sintetico") {
            rp::TRelSintetico(t).writePdf(QStringLiteral("000012"), path);
        } else {
            rp::TRelAnalitico(t).writePdf(QStringLiteral("000012"), path);
        }
        const QByteArray pdf = readAll(path);
        ASSERT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(16).toStdString();
        // Trimmed because a line end may follow the closing marker.
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        EXPECT_EQ(pageCount(pdf), c.pages);

        const QString text = pdfText(path);
        if (text.isEmpty()) continue;  // no poppler: the structure checks above still ran
        // The title is expected once on each page, so its count must equal the page count. The
        // analytic report is held to the same printed title.
        EXPECT_EQ(text.count(QStringLiteral("Relação dos Pedidos Recebidos - Sintético")), c.pages);
        EXPECT_TRUE(text.contains(QStringLiteral("JOSÉ DA CONCEIÇÃO")));
        EXPECT_TRUE(text.contains(QStringLiteral("PADARIA SÃO JOSÉ")));
        EXPECT_TRUE(text.contains(QStringLiteral("1.234,50")));
        // The last staged order, so the rows must have been printed through to the end.
        EXPECT_TRUE(text.contains(QStringLiteral("359")));
    }
}

// Nothing here creates the folder "sem-pasta", so the file cannot be opened for writing. The
// failure has to reach the caller as an exception.
TEST_F(ReportPdf, AFileThatCannotBeWrittenIsAnError) {
    const QString path = install.path(QStringLiteral("sem-pasta/relatorio.pdf"));
    EXPECT_THROW(rp::TRelSintetico(t).writePdf(QStringLiteral("12"), path), rp::Error);
    EXPECT_FALSE(QFile::exists(path));
}

// Words as poppler places them on the first page, in points from the top left corner.
struct Word {
    QString text;
    QRectF box;
};

// Runs pdftotext with -bbox, which writes one <word> element with its four edges per word, limited
// to page 1 by -f and -l. Returns an empty list when the tool is absent.
QVector<Word> firstPageWords(const QString& path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                   QStringLiteral("1"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Groups 1 to 4 are the left, top, right and bottom edges and group 5 the text. The text is
    // kept as written in the markup, so a word with an ampersand would have to be looked up in its
    // escaped form.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QVector<Word> words;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

TEST_F(ReportPdf, PrintedPositionsMatchTheLayout) {
    stageOrders(1);
    const QString path = install.path(QStringLiteral("posicoes.pdf"));
    rp::TRelSintetico(t).writePdf(QStringLiteral("12"), path);
    const QVector<Word> words = firstPageWords(path);
    if (words.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";

    // Gives the box of the first word equal to `text`. A missing word records a failure and yields
    // an empty box, so the remaining positions are still checked.
    const auto find = [&](const QString& text) {
        for (const Word& w : words)
            if (w.text == text) return w.box;
        ADD_FAILURE() << "not printed: " << text.toStdString();
        return QRectF();
    };
    // Millimetres of the layout plus the 10 mm margins, in points; the top of
    // a word is the top of its line.
    const auto pt = [](double mm) { return (10.0 + mm) * 72.0 / 25.4; };
    // In points, so about 0.035 mm.
    constexpr double tol = 0.1;
    const QRectF vendedor = find(QStringLiteral("Vendedor:"));
    EXPECT_NEAR(vendedor.left(), pt(4.23), tol);
    EXPECT_NEAR(vendedor.top(), pt(7.14), tol);
    const QRectF numero = find(QStringLiteral("300"));
    EXPECT_NEAR(numero.left(), pt(1.59), tol);
    EXPECT_NEAR(numero.top(), pt(22.23 + 0.26), tol);
    // Right-aligned: the amount ends where its item ends.
    EXPECT_NEAR(find(QStringLiteral("1.234,50")).right(), pt(171.71 + 16.93), tol);
    // The title is centred over its 71.97 mm.
    const double titleCentre =
        (find(QStringLiteral("Relação")).left() + find(QStringLiteral("Sintético")).right()) / 2;
    // The centre is taken between the outer edges of the first and last title words, and expected
    // at 1.85 + 35.985 = 37.835 mm before the margin.
    EXPECT_NEAR(titleCentre, pt(1.85 + 71.97 / 2), tol);
}

// Lets runCommand work in this process on the fixture's cursors, with both output streams caught
// in strings. Asking it for settings throws, so a report that began to depend on them would show
// up here.
class TestContext : public rp::cli::Context {
public:
    explicit TestContext(rp::WindowCursors& tabelas) : tabelas_(tabelas), out_(&outText), err_(&errText) {}
    rp::Settings& settings() override { throw rp::Error(QStringLiteral("the report reads no settings")); }
    rp::WindowCursors& tabelas() override { return tabelas_; }
    QTextStream& out() override { return out_; }
    QTextStream& err() override { return err_; }

    // Both strings must stay declared above the streams that write to them: members are built in
    // this order and destroyed in reverse, so the streams never outlive their targets.
    QString outText;
    QString errText;

private:
    rp::WindowCursors& tabelas_;
    QTextStream out_;
    QTextStream err_;
};

TEST_F(ReportPdf, CommandLine) {
    stageOrders(3);
    const QString pdf = install.path(QStringLiteral("cli.pdf"));
    // Exit 0 is a written report, 1 a report that failed while running, and 2 arguments refused
    // beforehand. The option may stand before or after the code, and "12A" fails as '00012A'
    // because the code is padded to six characters first.
    const struct {
        QStringList args;
        int exit;
        const char* err;
    } cases[] = {
        {{"sintetico", "12", "--pdf", pdf}, 0, ""},
        {{"analitico", "--pdf", pdf, "000012"}, 0, ""},
        {{"analitico", "12A", "--pdf", pdf}, 1, "'00012A' is not a valid integer value"},
        {{}, 2, "Uso:"},
        {{"sintetico", "12"}, 2, "Uso:"},
        {{"sintetico", "12", "--pdf"}, 2, "Uso:"},
        {{"resumo", "12", "--pdf", pdf}, 2, "Uso:"},
        {{"sintetico", "12", "13", "--pdf", pdf}, 2, "Uso:"},
        {{"sintetico", "", "--pdf", pdf}, 2, "Uso:"},
        {{"sintetico", " ", "--pdf", pdf}, 2, "de 1 a 6 caracteres"},
        {{"sintetico", "1234567", "--pdf", pdf}, 2, "de 1 a 6 caracteres"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // All cases share one path, so the file of an earlier case must go before its existence
        // can say anything about this one.
        QFile::remove(pdf);
        TestContext ctx(t);
        EXPECT_EQ(rp::cli::runCommand(ctx, "relatorio", c.args), c.exit);
        // QTextStream buffers its output; without the flush the strings could still lack the text.
        ctx.err().flush();
        ctx.out().flush();
        EXPECT_TRUE(ctx.errText.contains(QString::fromLatin1(c.err))) << ctx.errText.toStdString();
        EXPECT_EQ(QFile::exists(pdf), c.exit == 0);
        if (c.exit == 0) {
            EXPECT_TRUE(ctx.errText.isEmpty());
            EXPECT_TRUE(readAll(pdf).startsWith("%PDF-"));
            // Three orders fit on one page in both forms; the analytic one needs 3 * 26.73 = 80.19
            // mm below its header.
            EXPECT_EQ(pageCount(readAll(pdf)), 1);
        }
    }
}

// A full disk: exit 1 with the reason, no broken PDF under the name asked
// for, and an earlier file of that name left as it was.
TEST_F(ReportPdf, AFullDiskFailsAndLeavesNoBrokenFile) {
    rp::test::SmallDisk disk(512);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    stageOrders(40);
    const QString earlier = disk.filePath(QStringLiteral("anterior.pdf"));
    const QString fresh = disk.filePath(QStringLiteral("novo.pdf"));
    {
        // This run comes before the disk is filled, to leave a good file whose bytes are compared
        // at the end.
        TestContext ctx(t);
        ASSERT_EQ(rp::cli::runCommand(ctx, "relatorio", {"sintetico", "12", "--pdf", earlier}), 0);
    }
    const QByteArray kept = readAll(earlier);
    ASSERT_TRUE(kept.startsWith("%PDF-"));
    disk.fill();

    // One name already has a file and the other has none. The analytic report is written this
    // time, so replacing the earlier synthetic file would change its bytes.
    for (const QString& pdf : {earlier, fresh}) {
        SCOPED_TRACE(pdf.toStdString());
        TestContext ctx(t);
        EXPECT_EQ(rp::cli::runCommand(ctx, "relatorio", {"analitico", "12", "--pdf", pdf}), 1);
        ctx.err().flush();
        EXPECT_TRUE(ctx.errText.contains(pdf)) << ctx.errText.toStdString();
        EXPECT_TRUE(ctx.outText.isEmpty()) << ctx.outText.toStdString();
    }
    EXPECT_EQ(readAll(earlier), kept);
    EXPECT_FALSE(QFile::exists(fresh));
    // Nothing half-written left beside them either.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".enche"), QStringLiteral("anterior.pdf")}));
}

}  // namespace
