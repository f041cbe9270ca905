#pragma once

#include <QTextStream>
#include <memory>

#include "app/cli/cli.h"

namespace rp {

class DatabaseRegistry;

namespace cli {

// The command line's Context: the settings named by --config, and on first
// use the databases with the program's cursors opened as at start-up.
// Output goes to standard output and errors to standard error, in UTF-8.
//
// The settings are read when a command first asks for them, not before: a
// command called wrongly says so (exit code 2) even where no settings file
// is, without touching one.
class CliContext : public Context {
public:
    explicit CliContext(const QString& iniPath);
    ~CliContext() override;

    // Loads the settings and the regional settings on first use; throws rp::Error.
    Settings& settings() override;
    WindowCursors& tabelas() override;  // throws DatabaseError naming the table that failed
    QTextStream& out() override { return out_; }
    QTextStream& err() override { return err_; }
    // The databases alone, without opening the program's cursors (receber, migrar).
    DatabaseRegistry* journalDatabases() override;
    // The databases with the own tables checked as at start-up, without the
    // cursors: across a network each cursor opened costs round trips.
    DatabaseRegistry& runDatabases() override;

private:
    QString iniPath_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<DatabaseRegistry> databases_;
    std::unique_ptr<WindowCursors> tabelas_;
    bool ownTablesChecked_ = false;
    QTextStream out_;
    QTextStream err_;
};

}  // namespace cli
}  // namespace rp
