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
// which the windows' application object takes). Everything after the
// command is the command's: its arguments, its options and its own --help,
// which prints the command's usage and does nothing else. An option nobody
// knows is refused with the usage (exit code 2). "--" ends the options.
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

    static QString help();                        // the program's --help
    static QString help(const QString& command);  // the command's --help; empty when there is none
    static QStringList commands();
    static QString version();  // "receber-pedidos 0.3"
};

}  // namespace rp::cli
