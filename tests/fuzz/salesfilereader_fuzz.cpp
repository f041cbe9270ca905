// The sales-file reader on any bytes: the line split must hold whatever the
// file holds, and the field positions and conversions of every record type
// must take any body without fault.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "data/base/errors.h"
#include "data/base/regional.h"
#include "import/recordlayout.h"
#include "import/salesfilereader.h"

namespace {

QTemporaryDir* folder = nullptr;
QString path;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    rp::Regional::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    folder = new QTemporaryDir;  // under TMPDIR; removed at exit
    if (!folder->isValid()) std::abort();
    path = folder->filePath(QStringLiteral("VENDAS000001.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    // The reader never holds more than a line: the lines it gives cannot
    // outnumber the line breaks, plus one for a last line without a break.
    qsizetype breaks = 0;
    for (size_t i = 0; i < size; ++i) breaks += data[i] == '\n';

    rp::SalesFileReader reader(path);
    rp::SalesLine line;
    int expected = 0;
    while (reader.next(line)) {
        check(line.index == expected++);
        check(line.type.size() <= rp::SalesFileReader::kTypeLength);
        check(line.body.size() <= rp::SalesFileReader::kBodyLength);
        check(line.type.size() == rp::SalesFileReader::kTypeLength || line.body.isEmpty());
        check(!line.body.isNull());
        for (const auto* layout : {&rp::RecordLayout::pedido(), &rp::RecordLayout::item(),
                                   &rp::RecordLayout::observacao(), &rp::RecordLayout::cliente()}) {
            for (const rp::LayoutField& f : *layout) {
                const QString value = rp::RecordLayout::take(line.body, f);
                check(!value.isNull() && value.size() <= f.length);
                rp::Regional::parseFloat(value);
                rp::Regional::parseDate(value);
            }
        }
        rp::RecordLayout::isCompany(line.body);
    }
    check(expected <= breaks + 1);
    return 0;
}
