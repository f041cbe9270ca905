#include "app/cli.h"

#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "app/aplicacao.h"
#include "app/clicontext.h"
#include "app/inieditor.h"
#include "app/installationsettings.h"
#include "app/settings.h"
#include "data/databases.h"
#include "data/errors.h"
#include "data/repcode.h"
#include "data/tabelas.h"

namespace rp::cli {

namespace {

// The password from standard input: one line. At a terminal it is asked for
// with the echo off, so it never shows on the screen either.
std::optional<QString> readSecret(QTextStream& err) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        err << "Senha: " << Qt::flush;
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
    if (!got && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    QString secret = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    return secret;
}

int badUsage(QTextStream& err, const QString& text) {
    err << text << Qt::endl << "Veja: receber-pedidos --help" << Qt::endl;
    return kUsage;
}

// A subcommand that works on an installation's settings and databases.
int withContext(const QString& iniPath, const std::function<int(Context&)>& command) {
    int code = kError;
    const QString error = errorOf([&] {
        CliContext ctx(iniPath);
        code = command(ctx);
    });
    if (error.isEmpty()) return code;
    QTextStream err(stderr, QIODevice::WriteOnly);
    err.setEncoding(QStringConverter::Utf8);
    err << error << Qt::endl;
    return kError;
}

}  // namespace

DatabaseRegistry* Context::journalDatabases() {
    try {
        return &tabelas().databases();
    } catch (const std::exception&) {
        return nullptr;
    }
}

int reportErrors(Context& ctx, const std::function<int()>& work) {
    int code = kError;
    const QString error = errorOf([&] { code = work(); });
    if (error.isEmpty()) return code;
    ctx.err() << error << Qt::endl;
    return kError;
}

bool validRep(Context& ctx, const QString& code, const QString& usage) {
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

RepArgument repArgument(Context& ctx, const QStringList& args, const QString& usage) {
    if (args.size() != 1) {
        ctx.err() << usage << Qt::endl;
        return {{}, kUsage};
    }
    if (args.first().isEmpty()) {
        ctx.err() << QStringLiteral("Vendedor Não Informado!") << Qt::endl;
        return {{}, kError};
    }
    if (!validRep(ctx, args.first(), usage)) return {{}, kUsage};
    return {repcode::normalize(args.first()), kOk};
}

QString usage() {
    return QStringLiteral(
        "Uso:\n"
        "  receber-pedidos [--config ARQUIVO]                      a janela principal\n"
        "  receber-pedidos [--config ARQUIVO] receber VENDEDOR     recebe por FTP os arquivos de vendas do "
        "vendedor\n"
        "  receber-pedidos [--config ARQUIVO] gerar VENDEDOR       importa os arquivos de vendas e lista os "
        "pedidos\n"
        "  receber-pedidos [--config ARQUIVO] gerar VENDEDOR --arquivo CAMINHO\n"
        "        importa um único arquivo de vendas do vendedor (por exemplo, de volta de importados/)\n"
        "  receber-pedidos [--config ARQUIVO] verificar VENDEDOR   lista os problemas dos pedidos "
        "importados\n"
        "  receber-pedidos [--config ARQUIVO] atualizar VENDEDOR   grava os pedidos importados na "
        "retaguarda\n"
        "        (os pedidos já atualizados antes são ignorados e listados)\n"
        "  receber-pedidos [--config ARQUIVO] historico [VENDEDOR] [--desde DATA]\n"
        "        as execuções de Receber, Gerar Vendas e Atualizar gravadas no histórico\n"
        "  receber-pedidos [--config ARQUIVO] relatorio sintetico|analitico VENDEDOR --pdf SAIDA.pdf\n"
        "  receber-pedidos [--config ARQUIVO] configurar CHAVE [VALOR]\n"
        "        CHAVE: FTP, USUARIO, DIRETORIO, PORTA, TIMEOUT, TLS (0 ou 1), CA (arquivo de "
        "certificados);\n"
        "        sem VALOR mostra o valor atual. SENHA é lida da entrada padrão, nunca da linha de comando.\n"
        "  receber-pedidos iniciar PASTA [--demo]                  nova instalação (configuração e bancos "
        "vazios;\n"
        "        --demo acrescenta dados de exemplo, arquivos de vendas e uma pasta de FTP local)\n"
        "  receber-pedidos [--config ARQUIVO] migrar               cria as tabelas próprias do programa que "
        "faltam\n"
        "        (não altera nenhuma tabela da retaguarda)\n"
        "  receber-pedidos --help\n"
        "\n"
        "Sem --config, o arquivo receber-pedidos.ini ao lado do programa.\n"
        "Códigos de saída: 0 concluído, 1 erro, 2 uso incorreto, 3 verificar encontrou problemas.\n");
}

int configurar(Settings& settings, const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty() || args.size() > 2)
        return badUsage(err, QStringLiteral("configurar: informe CHAVE [VALOR]"));
    const QString chave = args[0].toUpper();
    if (!Settings::chavesConexao().contains(chave))
        return badUsage(err, QStringLiteral("Chave desconhecida: %1").arg(args[0]));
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

int iniciar(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString pasta;
    bool demo = false;
    for (const QString& a : args) {
        if (a == u"--demo") {
            demo = true;
        } else if (a.startsWith(QLatin1Char('-')) || !pasta.isEmpty()) {
            return badUsage(err, QStringLiteral("iniciar: argumento inesperado: %1").arg(a));
        } else {
            pasta = a;
        }
    }
    if (pasta.isEmpty()) return badUsage(err, QStringLiteral("iniciar: informe a PASTA da instalação"));
    try {
        installation::createWithSettings(pasta, demo,
                                         [&out](const QString& text) { out << text << Qt::endl; });
    } catch (const Error& e) {
        err << e.text() << Qt::endl;
        return kError;
    }
    return kOk;
}

int run(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

    QTextStream out(stdout, QIODevice::WriteOnly);
    QTextStream err(stderr, QIODevice::WriteOnly);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    QString config;
    bool help = false;
    int i = 0;
    while (i < args.size() && args[i].startsWith(QLatin1Char('-'))) {
        if (args[i] == u"--config") {
            if (i + 1 >= args.size()) return badUsage(err, QStringLiteral("--config: informe o ARQUIVO"));
            config = args[i + 1];
            i += 2;
        } else if (args[i].startsWith(u"--config=")) {
            config = args[i].mid(9);
            ++i;
        } else if (args[i] == u"--help" || args[i] == u"-h") {
            help = true;
            ++i;
        } else {
            return badUsage(err, QStringLiteral("Opção desconhecida: %1").arg(args[i]));
        }
    }
    if (help) {
        out << usage() << Qt::flush;
        return kOk;
    }
    const QString sub = i < args.size() ? args[i] : QString();
    const QStringList rest = args.mid(i + 1);

    if (sub.isEmpty()) {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Receber Pedidos"));
        return Aplicacao::executar(config.isEmpty() ? Settings::defaultPath() : config);
    }

    if (sub == u"relatorio") {
        // A PDF needs fonts and a painter but no screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Receber Pedidos"));
        const QString path = config.isEmpty() ? Settings::defaultPath() : config;
        return withContext(path, [&rest](Context& ctx) { return relatorio(ctx, rest); });
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Receber Pedidos"));
    const QString path = config.isEmpty() ? Settings::defaultPath() : config;

    if (sub == u"receber") return withContext(path, [&rest](Context& ctx) { return receber(ctx, rest); });
    if (sub == u"gerar") return withContext(path, [&rest](Context& ctx) { return gerar(ctx, rest); });
    if (sub == u"atualizar") return withContext(path, [&rest](Context& ctx) { return atualizar(ctx, rest); });
    if (sub == u"verificar") return withContext(path, [&rest](Context& ctx) { return verificar(ctx, rest); });
    if (sub == u"historico") return withContext(path, [&rest](Context& ctx) { return historico(ctx, rest); });
    if (sub == u"migrar") return withContext(path, [&rest](Context& ctx) { return migrar(ctx, rest); });
    if (sub == u"configurar") {
        try {
            Settings settings(path);
            return configurar(settings, rest, out, err);
        } catch (const Error& e) {
            err << e.text() << Qt::endl;
            return kError;
        }
    }
    if (sub == u"iniciar") {
        if (!config.isEmpty())
            return badUsage(err,
                            QStringLiteral("iniciar não usa --config: a configuração é criada na PASTA"));
        return iniciar(rest, out, err);
    }
    return badUsage(err, QStringLiteral("Comando desconhecido: %1").arg(sub));
}

}  // namespace rp::cli
