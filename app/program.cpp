#include "app/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIODevice>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>
#include <memory>

#include "app/cli/cli.h"
#include "app/cli/commandline.h"
#include "app/installation/settings.h"
#include "app/supportlog.h"
#include "app/windows/windowsprogram.h"
#include "data/base/invocation.h"
#include "data/base/logcategories.h"
#include "data/journals/runjournal.h"
#include "ui/qttexts.h"
#include "ui/svgpicture.h"

namespace rp {

using cli::CommandLine;
using cli::FrontEnd;
using cli::kOk;
using cli::kUsage;

namespace {

// What the windows need besides the application object: Qt's own texts
// (buttons, dialogs) in Portuguese, the program's icon and the desktop entry
// it belongs to.
void prepareWindows(QTranslator& qtTexts) {
    if (installQtTexts(qtTexts)) {
        qCInfo(lcApp).noquote() << QStringLiteral("Traduções do Qt: %1").arg(qtTexts.filePath());
    } else {
        qCWarning(lcApp).noquote() << QStringLiteral("Traduções do Qt não encontradas em %1")
                                          .arg(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    QApplication::setWindowIcon(SvgPicture::programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("receber-pedidos"));
}

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Receber Pedidos"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RP_VERSION));
}

// The arguments as the support log keeps them: a value typed after SENHA
// (which configurar refuses) is left out.
QString loggedArguments(const QStringList& args) {
    QStringList shown;
    bool secretNext = false;
    for (const QString& a : args) {
        shown << (secretNext ? QStringLiteral("(omitido)") : a);
        secretNext = a.compare(u"SENHA", Qt::CaseInsensitive) == 0;
    }
    return shown.join(QLatin1Char(' '));
}

int dispatch(const CommandLine::Result& line, int argc, char** argv, QTextStream& out, QTextStream& err) {
    // The default settings file is found from the program's folder, which
    // the application object knows.
    const auto settingsPath = [&line] {
        return line.config.isEmpty() ? Settings::defaultPath() : line.config;
    };
    if (line.action == CommandLine::Action::Window) {
        QApplication app(argc, argv);
        nameApplication();
        const QString path = settingsPath();
        QTranslator qtTexts;
        prepareWindows(qtTexts);
        qCInfo(lcApp).noquote() << QStringLiteral("Janela principal; configuração: %1").arg(path);
        return WindowsProgram::run(path);
    }

    // Every command is in the table, so parsing has refused any other name.
    const CommandLine::Handler handler = CommandLine::handler(line.command);
    std::unique_ptr<QCoreApplication> app;
    if (handler.frontEnd == FrontEnd::Painter) {
        // A PDF needs fonts and a painter but no screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    nameApplication();
    const QString path = settingsPath();
    if (handler.withFile) return handler.withFile(path, line.args, out, err);
    return cli::runOnInstallation(path, handler.withContext, line.args, line.quiet);
}

}  // namespace

int run(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

    QTextStream out(stdout, QIODevice::WriteOnly);
    QTextStream err(stderr, QIODevice::WriteOnly);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    const CommandLine::Result line = CommandLine::parse(args);
    // The hints this run prints name the settings file it was given.
    invocation::setConfigFile(line.config);
    switch (line.action) {
        case CommandLine::Action::ShowText:
            out << line.text << Qt::flush;
            return kOk;
        case CommandLine::Action::Refuse: {
            QString text = line.text;
            while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
            err << text << Qt::endl;
            return kUsage;
        }
        case CommandLine::Action::Window:
        case CommandLine::Action::Command:
            break;
    }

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

}  // namespace rp
