#pragma once

#include <QString>
#include <QStringList>

namespace rp::cli {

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
        // The command's arguments and options as the command reads them:
        // the arguments in order, then each option given as "--name" or
        // "--name" "value".
        QStringList args;
        QString text;
    };

    // arguments: what follows the program's name.
    static Result parse(const QStringList& arguments);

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
