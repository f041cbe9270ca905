#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

class QCommandLineOption;

namespace rp::cli {

class Context;

// What follows a command's name, parsed once by the options of its entry in
// the table of commands: the arguments in order and each option's values.
struct Arguments {
    QStringList positional;
    // The option's values, in the order given, by its long name ("arquivo");
    // a flag has one empty value each time it was given. Absent: not given.
    QHash<QString, QStringList> options;
    // An option given last without its value ("historico --desde"): the
    // command says what it needed. Empty when none was.
    QString missingValue;
    QString usage;  // the command's "Uso: …"

    bool isSet(const QString& option) const { return options.contains(option); }
    QStringList values(const QString& option) const { return options.value(option); }
};

// What a command needs to run besides its handler.
enum class FrontEnd {
    Console,  // a QCoreApplication
    Painter,  // a QApplication without a screen (fonts and a painter for a PDF)
};

// A command working on an installation: its settings and databases through ctx.
using ContextHandler = int (*)(Context& ctx, const Arguments& args);
// A command working on the settings file alone, or on none (iniciar makes one).
using FileHandler = int (*)(const QString& iniPath, const Arguments& args, QTextStream& out,
                            QTextStream& err);

// The program's command line, read by QCommandLineParser the usual way:
//
//   receber-pedidos [OPÇÕES] [COMANDO [ARGUMENTOS E OPÇÕES DO COMANDO]]
//
// The options before the command are the program's: --config ARQUIVO,
// --verbose, --quiet, -h/--help, -v/--version and Qt's own (-platform, -style, …,
// which the windows' application object takes). What follows the command
// is the command's: its arguments, its options and its own --help, which
// prints the command's usage and does nothing else; --config, --verbose and
// --quiet are taken there too. An option nobody knows is refused in one line
// that points to --help (exit code 2). "--" ends the options.
class CommandLine {
public:
    enum class Action {
        Window,    // no command: the main window
        Command,   // run `command` with `args`
        ShowText,  // print `text` on standard output and end with 0 (--help, --version)
        Refuse,    // print `text` on standard error and end with 2 (bad usage)
    };
    struct Result {
        Action action = Action::Window;
        QString config;  // --config; empty when not given
        bool verbose = false;
        bool quiet = false;  // --quiet
        QString command;
        Arguments args;  // what followed the command, parsed
        QString text;
    };

    // arguments: what follows the program's name.
    static Result parse(const QStringList& arguments);
    // arguments: what follows the command's name. ShowText for its --help,
    // Refuse for bad usage, else Command with args.
    static Result parseCommand(const QString& command, const QStringList& arguments);

    // The handler and front end of a command; both null/Console for no such command.
    struct Handler {
        ContextHandler withContext = nullptr;  // exactly one of the two is set
        FileHandler withFile = nullptr;
        FrontEnd frontEnd = FrontEnd::Console;
    };
    static Handler handler(const QString& command);

    // No line of a help or usage text is wider than this.
    static constexpr int kColumns = 80;

    static QString help();                        // the program's --help
    static QString help(const QString& command);  // the command's --help; empty when there is none
    // "Uso: receber-pedidos [--config ARQUIVO] gerar VENDEDOR …": what a
    // command prints when it was called wrongly; empty for no such command.
    static QString usage(const QString& command);
    // Every way of calling the program, "receber-pedidos [--config ARQUIVO]
    // receber VENDEDOR" and so on (the README lists these), and the command
    // forms alone, "receber VENDEDOR" (the manual page's headings).
    static QStringList synopses();
    static QStringList forms();
    static QStringList commands();
    static QString version();  // "receber-pedidos 0.3"
};

}  // namespace rp::cli
