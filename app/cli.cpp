/*
 * Turns the program's arguments into one run and its exit code. run parses them, answers help and
 * refusals at once, and otherwise installs the support log and calls dispatch, which builds the Qt
 * application object the command needs before anything else. Commands that work on databases go
 * through withContext, whose CliContext lives for that one command, while configurar and iniciar
 * use the settings directly. Errors end as text on standard error plus an exit code that tells a
 * failure from bad usage.
 */
#include "app/cli.h"

#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "app/aplicacao.h"
#include "app/clicontext.h"
#include "app/commandline.h"
#include "app/inieditor.h"
#include "app/installationsettings.h"
#include "app/settings.h"
#include "app/supportlog.h"
#include "data/backend/databases.h"
#include "data/backend/pglink.h"
#include "data/base/errors.h"
#include "data/base/invocation.h"
#include "data/base/logcategories.h"
#include "data/base/repcode.h"
#include "data/journals/runjournal.h"
#include "data/tabelas.h"
#include "ui/qttexts.h"
#include "ui/svgpicture.h"

namespace rp::cli {

namespace {

// The password from standard input: one line. At a terminal it is asked for
// with the echo off, so it never shows on the screen either.
std::optional<QString> readSecret(QTextStream& err) {
    // When input is piped there is no prompt and no terminal mode to change, so scripts can feed
    // the password on a plain line.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        err << "Senha: " << Qt::flush;
        // Only ECHO is cleared, on a copy, so line editing keeps working and saved holds the modes
        // to put back. TCSAFLUSH drops input not yet read, so keys hit before the prompt do not
        // become part of the password.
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
        // With the echo off the user's Enter does not move the cursor, so the prompt line is ended
        // here.
        err << Qt::endl;
    }
    // nullopt means the input ended before a single character. An empty line is a different
    // answer: it returns an empty string, which configurar stores and reports as "SENHA apagada".
    // A last line without a newline still counts as read.
    if (!got && line.empty()) return std::nullopt;
    // Input with CRLF line ends leaves the '\r' behind, since getline removes just the '\n'; it
    // would otherwise be stored as part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    QString secret = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    // The bytes are overwritten once converted. The returned QString still carries the password,
    // so the caller holds it from here on.
    std::fill(line.begin(), line.end(), '\0');
    return secret;
}

int badUsage(QTextStream& err, const QString& text) {
    err << text << Qt::endl << "Veja: receber-pedidos --help" << Qt::endl;
    return kUsage;
}

// A subcommand that works on an installation's settings and databases.
int withContext(const QString& iniPath, const std::function<int(Context&)>& command) {
    // Stays kError unless command returns, so a code is passed on just when the work ran to its
    // end. CliContext is built inside the guarded block, which turns a failure to open it into a
    // message too.
    int code = kError;
    const QString error = errorOf([&] {
        CliContext ctx(iniPath);
        code = command(ctx);
    });
    if (error.isEmpty()) return code;
    qCWarning(lcApp).noquote() << error;
    // The context is already destroyed at this point and its err() with it, hence a stream of its
    // own, set to UTF-8 for the accented texts.
    QTextStream err(stderr, QIODevice::WriteOnly);
    err.setEncoding(QStringConverter::Utf8);
    err << error << Qt::endl;
    return kError;
}

}  // namespace

// A standard exception while the databases are opened becomes null, meaning no journal, instead of
// ending the command. The pointer is borrowed from tabelas() and must not outlive the context.
DatabaseRegistry* Context::journalDatabases() {
    try {
        return &tabelas().databases();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Does for work what withContext does for a whole command, but while ctx still exists, so the text
// goes to ctx.err(). The error stops here: withContext around it sees an ordinary return of kError
// and does not print it again.
int reportErrors(Context& ctx, const std::function<int()>& work) {
    int code = kError;
    const QString error = errorOf([&] { code = work(); });
    if (error.isEmpty()) return code;
    qCWarning(lcApp).noquote() << error;
    ctx.err() << error << Qt::endl;
    return kError;
}

// The empty code is tested first because it gets blankText, while a code of spaces gets the
// general message.
bool validRep(Context& ctx, const QString& code, const QString& usage, const QString& blankText) {
    if (code.isEmpty()) {
        ctx.err() << blankText << Qt::endl << usage << Qt::endl;
        return false;
    }
    // The length is that of the code as typed, spaces included: "123456" passes, and "  12345" has
    // 7 characters and is refused although it trims to 5.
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

// Normalises only a code that validRep accepted, so callers must look at the exit code before
// using the text, which is empty on refusal.
RepArgument repArgument(Context& ctx, const QStringList& args, const QString& usage) {
    if (args.size() != 1) {
        ctx.err() << usage << Qt::endl;
        return {{}, kUsage};
    }
    if (!validRep(ctx, args.first(), usage)) return {{}, kUsage};
    return {repcode::normalize(args.first()), kOk};
}

int configurar(Settings& settings, const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty() || args.size() > 2)
        return badUsage(err, QStringLiteral("configurar: informe CHAVE [VALOR]"));
    // Keys are matched in upper case, so "senha" and "SENHA" are the same key; the refusal quotes
    // the word as it was typed.
    const QString chave = args[0].toUpper();
    if (!Settings::chavesConexao().contains(chave))
        return badUsage(err, QStringLiteral("Chave desconhecida: %1").arg(args[0]));
    // Handled before the one-argument branch below, which prints the stored value: `configurar
    // SENHA` asks for a new password and does not show the current one.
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
    // The two handlers separate the exit codes: a settings file that fails gives 1, a value that
    // setConexao refuses gives 2.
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
    // Read back from settings, so the line shows the value now held, not the text that was typed.
    out << chave << " = " << settings.valor(chave) << Qt::endl;
    return kOk;
}

// Checks everything it can before createWithSettings makes the installation, so a bad argument
// returns 2 with nothing created; a failure while creating returns 1.
int iniciar(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString pasta;
    QString uri;
    bool demo = false;
    bool haveUri = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == u"--demo") {
            demo = true;
        } else if (a == u"--postgresql") {
            // Refuses an address that is absent, blank or given twice. The next word is taken
            // whatever it looks like, so in `--postgresql --demo` the second word is examined as
            // an address, not as an option.
            if (i + 1 >= args.size() || haveUri || args.at(i + 1).trimmed().isEmpty())
                return badUsage(err, QStringLiteral("iniciar: --postgresql: informe o endereço do banco de "
                                                    "dados (postgresql://usuario@servidor:porta/banco)"));
            // Advancing i consumes the address; otherwise the next turn of the loop would take it
            // for the folder.
            uri = args.at(++i).trimmed();
            // Catches both an unknown option and a second folder, since pasta is filled by the
            // first plain word.
            haveUri = true;
        } else if (a.startsWith(QLatin1Char('-')) || !pasta.isEmpty()) {
            return badUsage(err, QStringLiteral("iniciar: argumento inesperado: %1").arg(a));
        } else {
            pasta = a;
        }
    }
    // Without a folder, the installed program's own: the settings where it
    // looks for them, the databases and the work among the user's data.
    const bool own = pasta.isEmpty();
    // A demonstration must name its folder, so it cannot be created in the user's own settings
    // folder.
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
        // isUri has settled that this is an address; check raises an Error about its content,
        // which is still the user's typing and so bad usage.
        try {
            pglocation::check(uri);
        } catch (const Error& e) {
            return badUsage(err, QStringLiteral("iniciar: ") + e.text());
        }
    }
    try {
        // uri is empty without --postgresql, and the last argument is empty when a folder was
        // named: only the user's own installation gets a separate data folder.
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
    // Nothing is said when the new file is the default one, which is used without --config. Both
    // paths are cleaned first, so "/a/../b/x" and "/b/x" compare equal.
    if (QCoreApplication::instance() && QDir::cleanPath(ini) != QDir::cleanPath(Settings::defaultPath()))
        out << QStringLiteral("Para usar esta instalação: receber-pedidos --config %1")
                   .arg(invocation::shellWord(QDir::cleanPath(ini)))
            << Qt::endl;
    return kOk;
}

namespace {

// What the windows need besides the application object: Qt's own texts
// (buttons, dialogs) in Portuguese, the program's icon and the desktop entry
// it belongs to.
void prepareWindows(QTranslator& qtTexts) {
    // Missing translations are logged and the window opens all the same. The translator belongs to
    // the caller and has to stay alive while the window runs.
    if (installQtTexts(qtTexts)) {
        qCInfo(lcApp).noquote() << QStringLiteral("Traduções do Qt: %1").arg(qtTexts.filePath());
    } else {
        qCWarning(lcApp).noquote() << QStringLiteral("Traduções do Qt não encontradas em %1")
                                          .arg(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    QApplication::setWindowIcon(SvgPicture::programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("receber-pedidos"));
}

// Called right after each application object is built and before the default settings path is
// asked for. RP_VERSION must expand to a string literal, as QStringLiteral requires.
void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Receber Pedidos"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RP_VERSION));
}

// The arguments as the support log keeps them: a value typed after SENHA
// (which configurar refuses) is left out.
QString loggedArguments(const QStringList& args) {
    QStringList shown;
    bool secretNext = false;
    // The test looks at the real word, even when it was hidden: `configurar SENHA senha x` is
    // logged as `configurar SENHA (omitido) (omitido)`. Case is ignored because configurar ignores
    // it.
    for (const QString& a : args) {
        shown << (secretNext ? QStringLiteral("(omitido)") : a);
        secretNext = a.compare(u"SENHA", Qt::CaseInsensitive) == 0;
    }
    return shown.join(QLatin1Char(' '));
}

// A process may hold one Qt application object, so each path builds its own kind and returns. It
// is a local declared before the work, which therefore ends before the object is destroyed.
int dispatch(const CommandLine::Result& line, int argc, char** argv, QTextStream& out, QTextStream& err) {
    const QString& sub = line.command;
    const QStringList& rest = line.args;

    if (line.action == CommandLine::Action::Window) {
        QApplication app(argc, argv);
        nameApplication();
        QTranslator qtTexts;
        prepareWindows(qtTexts);
        const QString path = line.config.isEmpty() ? Settings::defaultPath() : line.config;
        qCInfo(lcApp).noquote() << QStringLiteral("Janela principal; configuração: %1").arg(path);
        return Aplicacao::executar(path);
    }

    if (sub == u"relatorio") {
        // A PDF needs fonts and a painter but no screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        nameApplication();
        const QString path = line.config.isEmpty() ? Settings::defaultPath() : line.config;
        return withContext(path, [&rest](Context& ctx) { return relatorio(ctx, rest); });
    }

    // The remaining commands draw nothing, so the core application is enough and they run without
    // a display.
    QCoreApplication app(argc, argv);
    nameApplication();
    const QString path = line.config.isEmpty() ? Settings::defaultPath() : line.config;

    // The lambdas can hold rest and line by reference because withContext calls them before it
    // returns.
    if (sub == u"receber")
        return withContext(path, [&rest, &line](Context& ctx) {
            ctx.quiet = line.quiet;
            return receber(ctx, rest);
        });
    if (sub == u"gerar") return withContext(path, [&rest](Context& ctx) { return gerar(ctx, rest); });
    if (sub == u"atualizar") return withContext(path, [&rest](Context& ctx) { return atualizar(ctx, rest); });
    if (sub == u"verificar") return withContext(path, [&rest](Context& ctx) { return verificar(ctx, rest); });
    if (sub == u"historico") return withContext(path, [&rest](Context& ctx) { return historico(ctx, rest); });
    if (sub == u"migrar") return withContext(path, [&rest](Context& ctx) { return migrar(ctx, rest); });
    // Needs the settings alone, so no context is made. The handler here covers opening the file
    // and storing the password; refusals from setConexao are already handled inside configurar.
    if (sub == u"configurar") {
        try {
            Settings settings(path);
            return configurar(settings, rest, out, err);
        } catch (const Error& e) {
            qCWarning(lcApp).noquote() << e.text();
            err << e.text() << Qt::endl;
            return kError;
        }
    }
    // The command line knows no other command.
    return iniciar(rest, out, err);
}

}  // namespace

int run(int argc, char** argv) {
    QStringList args;
    // Starts at 1 to leave out the program's name, and decodes with the locale's encoding, in
    // which the shell passes the arguments.
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

    QTextStream out(stdout, QIODevice::WriteOnly);
    QTextStream err(stderr, QIODevice::WriteOnly);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    const CommandLine::Result line = CommandLine::parse(args);
    // The hints this run prints name the settings file it was given.
    invocation::setConfigFile(line.config);
    // Help and refusals return before the support log is installed, so they leave no entry in it.
    switch (line.action) {
        case CommandLine::Action::ShowText:
            out << line.text << Qt::flush;
            return kOk;
        case CommandLine::Action::Refuse: {
            // The trailing newlines are removed because endl adds one: "x\n\n" comes out as a
            // single line.
            QString text = line.text;
            while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
            err << text << Qt::endl;
            return kUsage;
        }
        case CommandLine::Action::Window:
        case CommandLine::Action::Command:
            break;
    }

    // Installed ahead of dispatch so that the start line and the messages logged during the
    // command go through it.
    SupportLog::install(SupportLog::defaultPath(), line.verbose);
    qCInfo(lcApp).noquote() << QStringLiteral("%1 (pid %2, %3@%4): %5")
                                   .arg(CommandLine::version())
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(RunJournal::currentUser(), RunJournal::currentMachine(),
                                        loggedArguments(args));
    const int code = dispatch(line, argc, argv, out, err);
    qCInfo(lcApp).noquote() << QStringLiteral("Fim, código de saída %1").arg(code);
    return code;
}

}  // namespace rp::cli
