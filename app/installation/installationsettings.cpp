#include "app/installation/installationsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/installation/demodata.h"
#include "app/installation/settings.h"
#include "data/backend/pglink.h"
#include "data/base/errors.h"
#include "data/installation.h"

namespace rp::installation {

void createWithSettings(const QString& folder, bool withDemo, const StatusFn& status,
                        const QString& postgresUri, const QString& dataFolder) {
    const QString pasta = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString dados =
        dataFolder.isEmpty() ? pasta : QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    const bool apart = dados != pasta;
    if (apart && withDemo)
        throw Error(QStringLiteral("Os dados de demonstração precisam de uma PASTA para a instalação"));
    const QString ini = QDir(pasta).filePath(QString::fromLatin1(Settings::kFileName));
    if (QFileInfo::exists(ini))
        throw Error(QStringLiteral("Já existe uma instalação em %1: %2 não foi alterado").arg(pasta, ini));
    const QString uri = postgresUri.trimmed();
    if (!uri.isEmpty()) {
        if (!pglocation::isUri(uri))
            throw Error(QStringLiteral("Endereço de banco de dados PostgreSQL inválido: %1 "
                                       "(postgresql://usuario@servidor:porta/banco)")
                            .arg(uri));
        pglocation::check(uri);
    }
    QMap<QString, QString> locations = uri.isEmpty() ? defaultLocations() : postgresLocations(uri);
    // Kept apart from the settings, the databases are named by their whole
    // path: read from the settings' folder, a relative one would point there.
    if (apart)
        for (auto it = locations.begin(); it != locations.end(); ++it)
            if (!pglocation::isUri(it.value())) it.value() = QDir(dados).filePath(it.value());

    // The server first: a database that cannot be reached leaves nothing behind here.
    if (!uri.isEmpty()) {
        status(QStringLiteral("Criando as tabelas no banco de dados %1").arg(uri));
        for (const QString& table : createPostgresDatabase(uri))
            status(QStringLiteral("Tabela já existente mantida como está: %1").arg(table));
    }
    for (const QString& made : {pasta, dados})
        if (!QDir().mkpath(made)) throw Error(QStringLiteral("Não foi possível criar a pasta %1").arg(made));
    if (uri.isEmpty())
        status(QStringLiteral("Criando os bancos de dados em %1")
                   .arg(QDir(dados).filePath(QStringLiteral("dados"))));
    else
        status(QStringLiteral("Criando o banco de dados local RECEBER em %1")
                   .arg(QDir(pasta).filePath(locations.value(QStringLiteral("RECEBER")))));
    createDatabases(pasta, locations);
    const QString trabalho = QDir(dados).filePath(defaultWorkFolder());
    if (!QDir().mkpath(trabalho))
        throw Error(QStringLiteral("Não foi possível criar a pasta %1").arg(trabalho));

    if (withDemo) DemoData(pasta, locations).fill(status);

    // The settings file appears last and whole (written aside, then renamed),
    // so a failed `iniciar` never leaves a half-made installation that a
    // second `iniciar` would refuse.
    const QString novo = ini + QStringLiteral(".novo");
    QFile::remove(novo);
    ConnectionSettings conexao;
    if (withDemo) {
        // The demo's FTP account lives only on this machine's local test server.
        conexao.ftp = QStringLiteral("127.0.0.1");
        conexao.usuario = QStringLiteral("demo");
        conexao.senha = QStringLiteral("demo");
        conexao.porta = 2121;
    }
    Settings::writeNew(novo, locations, apart ? trabalho : defaultWorkFolder(), QStringLiteral("pt_BR"),
                       conexao);
    if (!QFile::rename(novo, ini)) {
        QFile::remove(novo);
        throw Error(QStringLiteral("Não foi possível criar o arquivo de configuração %1").arg(ini));
    }
    status(QStringLiteral("Configuração gravada em %1").arg(ini));
    if (withDemo) status(QStringLiteral("Pasta do FTP de demonstração: %1").arg(DemoData::ftpRoot(pasta)));
    if (apart) status(QStringLiteral("Bancos de dados e pasta de trabalho em %1").arg(dados));
    status(QStringLiteral("Instalação criada em %1").arg(pasta));
}

}  // namespace rp::installation
