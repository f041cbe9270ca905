#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "data/base/status.h"
#include "data/installation.h"

namespace rp {

class DatabaseRegistry;
struct TableDecl;

// The sample data of `iniciar --demo`: clients, products, sales reps, payment
// forms and types, price rows, the parameters row, three companies (two of
// them receiving client registrations), back-office orders up to 000041, and
// sales files of two reps waiting in a local FTP folder.
class DemoData {
public:
    // folder: an installation whose databases exist and are still empty;
    // locations: its [Bancos] (a back office on a PostgreSQL server included).
    // The companies' client tables are always folders under folder/dados/empresas.
    explicit DemoData(QString folder,
                      const QMap<QString, QString>& locations = installation::defaultLocations());
    ~DemoData();

    void fill(const StatusFn& status);

    // Where the demo FTP server's root is, and the remote directory in it.
    static QString ftpRoot(const QString& folder);          // folder/ftp
    static QString remoteDirectory(const QString& folder);  // folder/ftp/httpdocs/MobileQuorlen
    // The reps whose sales files the demo provides.
    static QStringList repsWithFiles();

private:
    void insert(const QString& database, const TableDecl& table, const QVariantMap& row);
    void fillMasters();
    void fillCompanies();
    void fillOrders();
    void writeSalesFiles();

    QString folder_;
    std::unique_ptr<DatabaseRegistry> databases_;
};

}  // namespace rp
