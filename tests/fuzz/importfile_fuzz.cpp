// The import of one sales file of any bytes into a scratch installation,
// made with the code of `iniciar`, with one company receiving the client
// registrations: the run either stages the file or ends with the program's
// own error, never with a fault. Any other exception escapes and is reported.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/regional.h"
#include "data/installation.h"
#include "data/windowcursors.h"
#include "import/importrun.h"

namespace {

const QString kCode = QStringLiteral("000123");

struct Scratch {
    QTemporaryDir folder;  // under TMPDIR
    std::unique_ptr<rp::DatabaseRegistry> databases;
    std::unique_ptr<rp::WindowCursors> tabelas;
    QString work;
};
Scratch* scratch = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    rp::Regional::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    scratch = new Scratch;
    if (!scratch->folder.isValid()) std::abort();
    const QString base = scratch->folder.path();
    rp::installation::createDatabases(base);
    const QString company = QDir(base).filePath(QStringLiteral("empresas/e1"));
    rp::installation::createCompanyDatabase(company);
    scratch->work = QDir(base).filePath(rp::installation::defaultWorkFolder());
    QDir(base).mkpath(rp::installation::defaultWorkFolder());
    scratch->databases = std::make_unique<rp::DatabaseRegistry>(rp::installation::defaultLocations(), base);
    QSqlQuery q(scratch->databases->connection(QStringLiteral("SELETOR")).database());
    q.prepare(QStringLiteral("INSERT INTO Dados (DESCRICAO, DIRETORIO1, RECEBE) VALUES ('Um', ?, 'S')"));
    q.addBindValue(company);
    if (!q.exec()) std::abort();
    scratch->tabelas = std::make_unique<rp::WindowCursors>(*scratch->databases);
    scratch->tabelas->openAtStart();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile file(QDir(scratch->work).filePath(QStringLiteral("VENDAS%1.txt").arg(kCode)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    rp::ImportRun run(*scratch->databases, scratch->work, {});
    try {
        if (!run.run(kCode)) std::abort();  // the file was written just above
    } catch (const rp::Error&) {
        // A conversion failure and the like: the program's answer to a bad file.
    }
    // Imported or not, the next input starts from an empty work folder. The
    // client tables keep what earlier inputs wrote, as they would in an office.
    QDir(scratch->work).removeRecursively();
    QDir().mkpath(scratch->work);
    return 0;
}
