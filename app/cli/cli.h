#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>

#include "app/cli/commandline.h"

namespace rp {

class Settings;
class DatabaseRegistry;
class WindowCursors;

namespace cli {

// What a subcommand works with: the loaded settings and, on first use, the
// databases and the program's cursors opened as at start-up.
class Context {
public:
    virtual ~Context() = default;
    virtual Settings& settings() = 0;
    virtual WindowCursors& tabelas() = 0;
    virtual QTextStream& out() = 0;  // status messages and results, one per line
    virtual QTextStream& err() = 0;  // errors
    // Where the run journal is written; null when there is none. By default
    // the databases of tabelas().
    virtual DatabaseRegistry* journalDatabases();
    // The databases the runs read and write (gerar, verificar, atualizar),
    // with the program's own tables known present; the window's cursors
    // stay closed. By default the databases of tabelas().
    virtual DatabaseRegistry& runDatabases();

    // --quiet: only what was received, warnings and errors are printed.
    bool quiet = false;
};

// The exit codes of every command.
enum ExitCode : int { kOk = 0, kError = 1, kUsage = 2, kFound = 3 };

// Runs a command's work: an error that ends it is printed on standard error
// and gives kError; otherwise the work's own exit code.
int reportErrors(Context& ctx, const std::function<int()>& work);

// A rep code given on the command line: blank or longer than six characters
// is bad usage (prints why and the usage on standard error and returns
// false). blankText: what an empty code is told with.
bool validRep(Context& ctx, const QString& code, const QString& usage,
              const QString& blankText = QStringLiteral("Vendedor Não Informado!"));

// The single VENDEDOR argument of atualizar and verificar: the normalised
// code, or the exit code to end with (after saying why).
struct RepArgument {
    QString code;
    int exitCode = kOk;
    bool ok() const { return exitCode == kOk; }
};
RepArgument repArgument(Context& ctx, const Arguments& args);

// The commands' handlers, which the table of commands names. Each returns
// the exit code: 0, 1 on error, 2 on bad usage. args holds what followed
// the command's name, parsed by its entry.
int receber(Context& ctx, const Arguments& args);
int gerar(Context& ctx, const Arguments& args);
int atualizar(Context& ctx, const Arguments& args);
int relatorio(Context& ctx, const Arguments& args);
// verificar VENDEDOR: 0 nothing to report, 3 problems listed, 1 error.
int verificar(Context& ctx, const Arguments& args);
// historico [VENDEDOR] [--desde DATA]
int historico(Context& ctx, const Arguments& args);
// migrar: adds the program's own tables where they are missing.
int migrar(Context& ctx, const Arguments& args);

// A command that works on an installation, run over ctx with its arguments
// as typed after its name: parsed by its entry as the program's command line
// parses them; a refusal is said on ctx.err() (exit code 2).
int runCommand(Context& ctx, const QString& command, const QStringList& arguments);

// A command that works on an installation, over the settings file iniPath
// (read when the command first needs it): an error that ends it, opening
// the settings or the databases included, is said on standard error and the
// support log (exit code 1).
int runOnInstallation(const QString& iniPath, ContextHandler handler, const Arguments& args, bool quiet);

// `configurar CHAVE [VALOR]` on the settings file given (SENHA is read from
// standard input, never from the arguments) and `iniciar PASTA [--demo]`,
// which makes one (iniPath unused).
int configurar(const QString& iniPath, const Arguments& args, QTextStream& out, QTextStream& err);
int iniciar(const QString& iniPath, const Arguments& args, QTextStream& out, QTextStream& err);

}  // namespace cli
}  // namespace rp
