#pragma once

#include <QTextStream>
#include <memory>

#include "app/cli.h"

namespace rp {

class DatabaseRegistry;

namespace cli {

// Where the settings, the work folder and the databases are, for the support log.
void logSettings(const Settings& settings);

// The command line's Context: the settings named by --config, and on first
// use the databases with the program's cursors opened as at start-up.
// Output goes to standard output and errors to standard error, in UTF-8.
class CliContext : public Context {
public:
    // Loads the settings and the regional settings; throws rp::Error.
    explicit CliContext(const QString& iniPath);
    ~CliContext() override;

    Settings& settings() override { return *settings_; }
    Tabelas& tabelas() override;  // throws DatabaseError naming the table that failed
    QTextStream& out() override { return out_; }
    QTextStream& err() override { return err_; }
    // The databases alone, without opening the program's cursors (receber, migrar).
    DatabaseRegistry* journalDatabases() override;

private:
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<DatabaseRegistry> databases_;
    std::unique_ptr<Tabelas> tabelas_;
    QTextStream out_;
    QTextStream err_;
};

}  // namespace cli
}  // namespace rp
