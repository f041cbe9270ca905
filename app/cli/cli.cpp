/*
 * Runs subcommands from arguments that the command table has already parsed, and turns their
 * outcome into exit codes. There are two ways to a context handler: runCommand parses words and
 * runs over a context the caller holds, while runOnInstallation opens one for a single command
 * through withContext. configurar and iniciar take streams instead of a context, since they read
 * or create settings without opening databases that way. The shared helpers check the rep code and
 * print errors.
 */
#include "app/cli/cli.h"

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "app/cli/clicontext.h"
#include "app/cli/commandline.h"
#include "app/installation/inieditor.h"
#include "app/installation/installationsettings.h"
#include "app/installation/settings.h"
#include "data/backend/databases.h"
#include "data/backend/pglink.h"
#include "data/base/errors.h"
#include "data/base/invocation.h"
#include "data/base/logcategories.h"
#include "data/base/repcode.h"
#include "data/windowcursors.h"

namespace rp::cli {

namespace {

// The password from standard input: one line. At a terminal it is asked for
// with the echo off, so it never shows on the screen either.
std::optional<QString> readSecret(QTextStream& err) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        err << "Senha: " << Qt::flush;
        // saved keeps the terminal's modes for the restore after the read, and only the copy loses
        // ECHO. The flush discards keys typed ahead of the prompt.
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << Qt::endl;
    }
    // Input that ends at once gives nullopt, which the caller reports as an error; an empty line
    // gives an empty password, which erases the stored one.
    if (!got && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    QString secret = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    return secret;
}

// Returns kUsage so that a caller can print the reason and leave in one statement.
int badUsage(QTextStream& err, const QString& text) {
    err << text << Qt::endl << "Veja: receber-pedidos --help" << Qt::endl;
    return kUsage;
}

// A subcommand that works on an installation's settings and databases.
int withContext(const QString& iniPath, const std::function<int(Context&)>& command) {
    // Overwritten only when command returns. An exception, from opening the context or from the
    // command, leaves kError and yields the text printed below.
    int code = kError;
    const QString error = errorOf([&] {
        CliContext ctx(iniPath);
        code = command(ctx);
    });
    if (error.isEmpty()) return code;
    qCWarning(lcApp).noquote() << error;
    // ctx went out of scope with the lambda, so its error stream can no longer be used.
    QTextStream err(stderr, QIODevice::WriteOnly);
    err.setEncoding(QStringConverter::Utf8);
    err << error << Qt::endl;
    return kError;
}

}  // namespace

// Unlike runDatabases, this swallows a standard exception and answers null, so a run can go on
// without its journal.
DatabaseRegistry* Context::journalDatabases() {
    try {
        return &tabelas().databases();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Lets the exception through: a run cannot work without its databases, and the caller's
// reportErrors prints the reason.
DatabaseRegistry& Context::runDatabases() {
    return tabelas().databases();
}

// Used inside a handler, where ctx is alive. The error becomes a return value, so an enclosing
// withContext does not report it a second time.
int reportErrors(Context& ctx, const std::function<int()>& work) {
    int code = kError;
    const QString error = errorOf([&] { code = work(); });
    if (error.isEmpty()) return code;
    qCWarning(lcApp).noquote() << error;
    ctx.err() << error << Qt::endl;
    return kError;
}

bool validRep(Context& ctx, const QString& code, const QString& usage, const QString& blankText) {
    if (code.isEmpty()) {
        ctx.err() << blankText << Qt::endl << usage << Qt::endl;
        return false;
    }
    // Spaces count towards the limit, as the untrimmed size is compared: six characters pass and
    // seven are refused. A code made of spaces fails the first test.
    if (code.trimmed().isEmpty() || code.size() > 6) {
        ctx.err() << QStringLiteral(
                         "Código de vendedor inválido: \"%1\" (de 1 a 6 caracteres, sem ficar em branco)")
                         .arg(code)
                  << Qt::endl
                  << usage << Qt::endl;
        return false;
    }
    return true;
}

// With no code or with several, only the usage is printed; a single bad code also gets validRep's
// reason. The code is normalised after it passes.
RepArgument repArgument(Context& ctx, const Arguments& args) {
    if (args.positional.size() != 1) {
        ctx.err() << args.usage << Qt::endl;
        return {{}, kUsage};
    }
    if (!validRep(ctx, args.positional.first(), args.usage)) return {{}, kUsage};
    return {repcode::normalize(args.positional.first()), kOk};
}

// Gives a command the same parsing as the command line, but reuses ctx, with its open databases
// and streams, and returns errors as codes for the caller to act on.
int runCommand(Context& ctx, const QString& command, const QStringList& arguments) {
    const CommandLine::Result line = CommandLine::parseCommand(command, arguments);
    const ContextHandler handler = CommandLine::handler(command).withContext;
    if (line.action == CommandLine::Action::ShowText) {
        ctx.out() << line.text << Qt::flush;
        return kOk;
    }
    // Also refuses a command whose entry has no withContext handler, which keeps the call at the
    // end from using an empty one.
    if (line.action != CommandLine::Action::Command || !handler) {
        QString text = line.text;
        while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        ctx.err() << text << Qt::endl;
        return kUsage;
    }
    // A context that is already quiet stays quiet; the option can only add to it.
    // runOnInstallation assigns instead, because its context is new.
    ctx.quiet = ctx.quiet || line.quiet;
    return handler(ctx, line.args);
}

int runOnInstallation(const QString& iniPath, ContextHandler handler, const Arguments& args, bool quiet) {
    return withContext(iniPath, [&](Context& ctx) {
        ctx.quiet = quiet;
        return handler(ctx, args);
    });
}

namespace {

int configurarSettings(Settings& settings, const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty() || args.size() > 2)
        return badUsage(err, QStringLiteral("configurar: informe CHAVE [VALOR]"));
    const QString chave = args[0].toUpper();
    if (!Settings::chavesConexao().contains(chave))
        return badUsage(err, QStringLiteral("Chave desconhecida: %1").arg(args[0]));
    // Comes before the branch that prints a value, so naming SENHA alone leads to the prompt and
    // not to the stored password.
    if (chave == u"SENHA") {
        // Arguments end up in the shell history and the process list.
        if (args.size() == 2)
            return badUsage(
                err,
                QStringLiteral("A senha não é aceita na linha de comando: ela é lida da entrada padrão"));
        const std::optional<QString> secret = readSecret(err);
        if (!secret) {
            err << "Nenhuma senha na entrada padrão" << Qt::endl;
            return kError;
        }
        settings.setSenha(*secret);
        out << (secret->isEmpty() ? "SENHA apagada" : "SENHA gravada") << Qt::endl;
        return kOk;
    }
    if (args.size() == 1) {
        out << settings.valor(chave) << Qt::endl;
        return kOk;
    }
    // A file failure returns 1 and a refused value 2, so a script can tell which one to correct.
    try {
        settings.setConexao(chave, args[1]);
    } catch (const SettingsFileError& e) {
        // The value was fine; the file is what failed.
        err << e.text() << Qt::endl;
        return kError;
    } catch (const Error& e) {
        err << e.text() << Qt::endl;
        return kUsage;
    }
    out << chave << " = " << settings.valor(chave) << Qt::endl;
    return kOk;
}

}  // namespace

// Opens the settings inside the try, so a file that cannot be read and an error from setSenha both
// end as kError. The refusals of setConexao are settled before they reach this handler.
int configurar(const QString& iniPath, const Arguments& args, QTextStream& out, QTextStream& err) {
    try {
        Settings settings(iniPath);
        return configurarSettings(settings, args.positional, out, err);
    } catch (const Error& e) {
        qCWarning(lcApp).noquote() << e.text();
        err << e.text() << Qt::endl;
        return kError;
    }
}

// The path parameter is unnamed because the new file's place follows from the folder argument. All
// argument checks come before createWithSettings, the step that creates things.
int iniciar(const QString&, const Arguments& args, QTextStream& out, QTextStream& err) {
    QString pasta;
    const bool demo = args.isSet(QStringLiteral("demo"));
    const QStringList uris = args.values(QStringLiteral("postgresql"));
    // An option typed without its value leaves uris empty, so missingValue is consulted to notice
    // it. The size test then refuses zero or several addresses, and it must precede first(), which
    // needs a non-empty list.
    const bool haveUri = !uris.isEmpty() || args.missingValue == u"postgresql";
    if (haveUri && (uris.size() != 1 || uris.first().trimmed().isEmpty()))
        return badUsage(err, QStringLiteral("iniciar: --postgresql: informe o endereço do banco de "
                                            "dados (postgresql://usuario@servidor:porta/banco)"));
    const QString uri = haveUri ? uris.first().trimmed() : QString();
    for (const QString& a : args.positional) {
        // pasta is set by the first word, so a second one is refused by name, as is a word with a
        // leading dash.
        if (a.startsWith(QLatin1Char('-')) || !pasta.isEmpty())
            return badUsage(err, QStringLiteral("iniciar: argumento inesperado: %1").arg(a));
        pasta = a;
    }
    // Without a folder, the installed program's own: the settings where it
    // looks for them, the databases and the work among the user's data.
    const bool own = pasta.isEmpty();
    if (own && demo)
        return badUsage(err, QStringLiteral("iniciar --demo: informe a PASTA da instalação de demonstração"));
    if (own) pasta = Settings::userFolder();
    if (haveUri) {
        // What cannot be an address is a usage error, refused before anything is made; a
        // password typed here ends up in the shell history, as configurar SENHA's would.
        if (!pglocation::isUri(uri))
            return badUsage(err, QStringLiteral("iniciar: --postgresql espera um endereço "
                                                "postgresql://usuario@servidor:porta/banco, não %1")
                                     .arg(uri));
        try {
            pglocation::check(uri);
        } catch (const Error& e) {
            return badUsage(err, QStringLiteral("iniciar: ") + e.text());
        }
    }
    try {
        // The separate data folder is passed only for the user's own installation; for a named
        // folder it is empty.
        installation::createWithSettings(
            pasta, demo, [&out](const QString& text) { out << text << Qt::endl; }, uri,
            own ? Settings::userDataFolder() : QString());
    } catch (const Error& e) {
        qCWarning(lcApp).noquote() << e.text();
        err << e.text() << Qt::endl;
        return kError;
    }
    // An installed program looks for its settings elsewhere: say how to reach these.
    const QString ini =
        QDir(QFileInfo(pasta).absoluteFilePath()).filePath(QString::fromLatin1(Settings::kFileName));
    // The hint is for an installation that the default path would not find, and shellWord prepares
    // the path for pasting into a shell.
    if (QCoreApplication::instance() && QDir::cleanPath(ini) != QDir::cleanPath(Settings::defaultPath()))
        out << QStringLiteral("Para usar esta instalação: receber-pedidos --config %1")
                   .arg(invocation::shellWord(QDir::cleanPath(ini)))
            << Qt::endl;
    return kOk;
}

}  // namespace rp::cli
