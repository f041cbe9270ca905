/*
 * Builds a new installation in one folder: databases, work folder, optional demo data and, last,
 * the settings file. The settings file is also the mark that an installation exists, so it is
 * looked for before anything is created and put in place only after the other steps have
 * succeeded.
 */
#include "app/installationsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/demodata.h"
#include "app/settings.h"
#include "data/errors.h"
#include "data/installation.h"

namespace rp::installation {

void createWithSettings(const QString& folder, bool withDemo, const StatusFn& status) {
    const QString pasta = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString ini = QDir(pasta).filePath(QString::fromLatin1(Settings::kFileName));
    if (QFileInfo::exists(ini))
        throw Error(QStringLiteral("Já existe uma instalação em %1: %2 não foi alterado").arg(pasta, ini));
    if (!QDir().mkpath(pasta)) throw Error(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));

    status(QStringLiteral("Criando os bancos de dados em %1")
               .arg(QDir(pasta).filePath(QStringLiteral("dados"))));
    createDatabases(pasta);
    const QString trabalho = QDir(pasta).filePath(defaultWorkFolder());
    if (!QDir().mkpath(trabalho))
        throw Error(QStringLiteral("Não foi possível criar a pasta %1").arg(trabalho));

    if (withDemo) DemoData(pasta).fill(status);

    // The settings file appears last and whole (written aside, then renamed),
    // so a failed `iniciar` never leaves a half-made installation that a
    // second `iniciar` would refuse.
    const QString novo = ini + QStringLiteral(".novo");
    // A leftover from a failed run must go first: QSettings would keep its old keys beside the new
    // ones.
    QFile::remove(novo);
    ConnectionSettings conexao;
    if (withDemo) {
        // The demo's FTP account lives only on this machine's local test server.
        conexao.ftp = QStringLiteral("127.0.0.1");
        conexao.usuario = QStringLiteral("demo");
        conexao.senha = QStringLiteral("demo");
        conexao.porta = 2121;
    }
    // The work folder is stored by its relative name, which Settings::pasta() joins to the file's
    // folder. The demo password is sealed with a key in that same folder, so it can still be read
    // after the rename.
    Settings::writeNew(novo, defaultLocations(), defaultWorkFolder(), QStringLiteral("pt_BR"), conexao);
    // QFile::rename does not overwrite: if a settings file has appeared meanwhile, it fails and
    // that file stays as it is.
    if (!QFile::rename(novo, ini)) {
        QFile::remove(novo);
        throw Error(QStringLiteral("Não foi possível criar o arquivo de configuração %1").arg(ini));
    }
    status(QStringLiteral("Configuração gravada em %1").arg(ini));
    if (withDemo) status(QStringLiteral("Pasta do FTP de demonstração: %1").arg(DemoData::ftpRoot(pasta)));
    status(QStringLiteral("Instalação criada em %1").arg(pasta));
}

}  // namespace rp::installation
