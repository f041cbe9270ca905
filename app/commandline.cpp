/*
 * Turns the program's arguments into a Result that says whether to run a command, show a text or
 * refuse with a message, and writes the help texts. One table of commands feeds the parser, the
 * list of names and the help of a single command. Parsing takes two passes: the first reads the
 * program's own options up to the command name, the second reads what follows with that command's
 * options. The command then gets its arguments back in one uniform order, whatever way they were
 * typed.
 */
#include "app/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

namespace rp::cli {

namespace {

const QString kProgram = QStringLiteral("receber-pedidos");

// A command: what its --help says and the options it takes besides --help.
struct CommandEntry {
    // Compared exactly by findEntry, so case matters: Gerar is not gerar.
    QString name;
    QString synopsis;  // after "receber-pedidos [--config ARQUIVO] "
    // Printed as it stands, so its line breaks are placed by hand.
    QString description;
    // An option with an empty value name is a flag; parse, flagWithValue and optionsText all tell
    // flags from valued options by that.
    QList<QCommandLineOption> options;
    // False makes synopsis leave out [--config ARQUIVO] and makes parse refuse the option. Table
    // entries that don't set it get true.
    bool usesConfig = true;
};

// Shared by both passes of parse and by the help of a command, so -h, --help and -? work before
// and after the command name.
QCommandLineOption helpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                              QStringLiteral("mostra esta ajuda e não faz mais nada"));
}

// The table is built on the first call and lives until the program ends, so the pointers findEntry
// gives out stay valid. Its order is the order of commands(). An option added here is accepted by
// parse and shown in the command's help at once, but the command's own function must still handle
// it in its arguments.
const QList<CommandEntry>& entries() {
    static const QList<CommandEntry> all = {
        {QStringLiteral("receber"),
         QStringLiteral("receber VENDEDOR | receber --todos"),
         QStringLiteral(
             "\"Receber\": traz do servidor (FTP, FTPS ou SFTP) para a pasta de trabalho os arquivos\n"
             "de vendas do vendedor (VENDAS, o código de seis caracteres, qualquer texto e .txt)\n"
             "e renomeia cada um no servidor para BKP_…, para que não seja recebido de novo.\n"
             "Só um recebimento por vez em cada pasta de trabalho: outro que comece enquanto\n"
             "este trabalha para na hora (código de saída 1)."),
         {QCommandLineOption(
             QStringLiteral("todos"),
             QStringLiteral("os arquivos de todos os vendedores que estão no servidor, numa só\n"
                            "conexão (para o cron ou um timer do systemd)"))}},
        {QStringLiteral("gerar"),
         QStringLiteral("gerar VENDEDOR [--arquivo CAMINHO] [--descartar]"),
         QStringLiteral("\"Gerar Vendas\" sem a janela: importa os arquivos de vendas do vendedor da pasta\n"
                        "de trabalho para os pedidos recebidos, grava os clientes na retaguarda e nas\n"
                        "empresas que os recebem, guarda os arquivos em importados/ e lista os pedidos\n"
                        "recebidos. Tudo ou nada: um erro não deixa nada pela metade.\n"
                        "Recusa (código de saída 1) esvaziar pedidos recebidos que ainda não foram\n"
                        "atualizados, de qualquer vendedor, a não ser com --descartar."),
         {QCommandLineOption(QStringLiteral("arquivo"),
                             QStringLiteral("importa só este arquivo de vendas do vendedor (por exemplo,\n"
                                            "um que voltou de importados/)"),
                             QStringLiteral("CAMINHO")),
          QCommandLineOption(QStringLiteral("descartar"),
                             QStringLiteral("descarta os pedidos recebidos ainda não atualizados (ficam\n"
                                            "anotados no histórico)"))}},
        {QStringLiteral("verificar"),
         QStringLiteral("verificar VENDEDOR"),
         QStringLiteral("Lista os problemas dos pedidos recebidos: itens de produtos desconhecidos,\n"
                        "clientes e formas de pagamento desconhecidos, totais que diferem dos itens\n"
                        "e pedidos já atualizados. Sai com 3 quando lista algum, 0 quando não há nada."),
         {}},
        {QStringLiteral("atualizar"),
         QStringLiteral("atualizar VENDEDOR [--somente-sem-problemas]"),
         QStringLiteral("\"Atualizar\": grava os pedidos recebidos do vendedor, com seus itens, na\n"
                        "retaguarda, com novos códigos em sequência e numa só transação. Mostra antes os\n"
                        "problemas encontrados; os pedidos já atualizados antes são ignorados e listados."),
         {QCommandLineOption(QStringLiteral("somente-sem-problemas"),
                             QStringLiteral("grava só os pedidos sem problemas; os outros continuam nos\n"
                                            "pedidos recebidos para serem corrigidos"))}},
        {QStringLiteral("historico"),
         QStringLiteral("historico [VENDEDOR] [--desde DATA] | historico --sem-envio DIAS"),
         QStringLiteral("As execuções de Receber, Gerar Vendas e Atualizar gravadas no histórico, das\n"
                        "mais novas para as mais antigas, cada uma com seus detalhes.\n"
                        "Com --sem-envio, os vendedores da retaguarda de quem não chegou nenhum arquivo\n"
                        "nos últimos DIAS dias, com a data do último arquivo; sai com 3 quando lista\n"
                        "algum, 0 quando não falta ninguém."),
         {QCommandLineOption(QStringLiteral("desde"),
                             QStringLiteral("só as execuções a partir deste dia (16/12/2026 ou 2026-12-16)"),
                             QStringLiteral("DATA")),
          QCommandLineOption(QStringLiteral("sem-envio"),
                             QStringLiteral("os vendedores sem arquivo recebido nos últimos DIAS dias"),
                             QStringLiteral("DIAS"))}},
        {QStringLiteral("migrar"),
         QStringLiteral("migrar"),
         QStringLiteral("Cria as tabelas próprias do programa que faltam numa instalação feita por uma\n"
                        "versão anterior, ou numa retaguarda PostgreSQL que ainda não as tem. Não altera\n"
                        "nenhuma tabela da retaguarda nem dos pedidos recebidos."),
         {}},
        {QStringLiteral("relatorio"),
         QStringLiteral("relatorio sintetico|analitico VENDEDOR --pdf SAIDA.pdf"),
         QStringLiteral("Grava em PDF o relatório sintético ou analítico dos pedidos recebidos do\n"
                        "vendedor, com as mesmas páginas da visualização. Não precisa de tela."),
         {QCommandLineOption(QStringLiteral("pdf"), QStringLiteral("o arquivo PDF a gravar"),
                             QStringLiteral("SAIDA.pdf"))}},
        {QStringLiteral("configurar"),
         QStringLiteral("configurar CHAVE [VALOR]"),
         QStringLiteral("Mostra (sem VALOR) ou altera um valor da conexão no arquivo de configuração.\n"
                        "CHAVE: FTP, USUARIO, DIRETORIO, PORTA, TIMEOUT, PROTOCOLO (ftp, ftps ou sftp),\n"
                        "TLS (0 ou 1), CA (arquivo de certificados), CHAVE_SSH (chave privada do SFTP),\n"
                        "KNOWN_HOSTS (hosts conhecidos do SFTP), TENTATIVAS (1 a 10) ou SENHA. SENHA é\n"
                        "lida da entrada padrão (sem eco num terminal), nunca da linha de comando."),
         {}},
        {QStringLiteral("iniciar"),
         QStringLiteral("iniciar PASTA [--postgresql URI] [--demo]"),
         QStringLiteral("Cria uma instalação nova na PASTA: o arquivo de configuração\n"
                        "PASTA/receber-pedidos.ini, todos os bancos de dados com suas tabelas em\n"
                        "PASTA/dados e a pasta de trabalho PASTA/trabalho. Recusa uma pasta que já tem\n"
                        "um arquivo de configuração.\n"
                        "Com --postgresql, a retaguarda (RETAGUARDA, PEDIDOS e SELETOR) fica no banco de\n"
                        "dados PostgreSQL já existente do URI: as tabelas que faltam são criadas nele e as\n"
                        "que já existem ficam como estão, com suas linhas. RECEBER continua em\n"
                        "PASTA/dados/receber. O URI não leva senha: ela fica no arquivo de senhas do\n"
                        "PostgreSQL (~/.pgpass, ou o arquivo indicado por PGPASSFILE)."),
         {QCommandLineOption(QStringLiteral("postgresql"),
                             QStringLiteral("a retaguarda num servidor PostgreSQL, por exemplo\n"
                                            "postgresql://pedidos@servidor:5432/retaguarda"),
                             QStringLiteral("URI")),
          QCommandLineOption(QStringLiteral("demo"),
                             QStringLiteral("acrescenta dados de exemplo, arquivos de vendas e uma pasta\n"
                                            "de FTP local para o servidor de demonstração"))},
         false},
    };
    return all;
}

// Gives null for an unknown name; callers must test for it.
const CommandEntry* findEntry(const QString& name) {
    for (const CommandEntry& c : entries())
        if (c.name == name) return &c;
    return nullptr;
}

// Qt's own options, which the windows' application object takes out of the
// arguments (QGuiApplication and QApplication). Accepted here so that
// "-platform offscreen" or "-style Fusion" can come before any command.
QList<QCommandLineOption> qtOptions() {
    // Whether an option takes a value has to be right here: if platform were declared as a flag,
    // "-platform offscreen gerar" would take offscreen for the command. The values are accepted
    // and then dropped, since parse copies none of them into its Result.
    QList<QCommandLineOption> options;
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style",
                             "stylesheet", "qmljsdebugger", "dialogs", "fontengine"})
        options << QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("VALOR"));
    // These are flags, so the argument after one of them is not taken as its value.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "testability"})
        options << QCommandLineOption(QString::fromLatin1(name), QString());
    // Hidden options are skipped by optionsText.
    for (QCommandLineOption& o : options) o.setFlags(QCommandLineOption::HiddenFromHelp);
    return options;
}

// Both passes need this same mode. It also makes -config equal to --config, which is why parse
// looks for both spellings when the value is missing.
void prepare(QCommandLineParser& parser) {
    // "-platform" is one option, not -p -l -a …, as Qt's own options are written.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

// The argument as it was typed for an option name the parser did not know.
QString typed(const QStringList& arguments, const QString& name) {
    // The parser reports unknown names without their dashes, so the raw arguments are searched to
    // quote the option as the user wrote it: for the name foo, "-foo=3" comes back as "-foo".
    for (const QString& a : arguments) {
        // After a bare -- the parser takes everything as positional, so nothing beyond it can be
        // the unknown option.
        if (a == u"--") break;
        if (!a.startsWith(QLatin1Char('-'))) continue;
        QString bare = a;
        while (bare.startsWith(QLatin1Char('-'))) bare.remove(0, 1);
        // The name must match whole or be followed by =, so foo does not match --foobar.
        if (bare == name || bare.startsWith(name + QLatin1Char('=')))
            return a.section(QLatin1Char('='), 0, 0);
    }
    // No argument matched, so the dashes are put back by the usual rule: one for a single letter,
    // two for a word.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// "--name=value" given to an option that takes no value; empty when none was.
QString flagWithValue(const QStringList& arguments, const QList<QCommandLineOption>& options) {
    // A failed parse without unknown names has either a flag with a value or an option lacking
    // one. This search finds the first kind: "--verbose=1" gives "--verbose", which parse quotes
    // in its message.
    for (const QString& a : arguments) {
        if (a == u"--") break;
        if (!a.startsWith(QLatin1Char('-')) || !a.contains(QLatin1Char('='))) continue;
        QString name = a.section(QLatin1Char('='), 0, 0);
        // Kept with its dashes for the message, while name loses them for the comparison with
        // names().
        const QString shown = name;
        while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
        for (const QCommandLineOption& o : options)
            if (o.valueName().isEmpty() && o.names().contains(name)) return shown;
    }
    return {};
}

// Lays the options out in two columns: names padded to 24 characters, a space, then the
// description, whose further lines are indented by 25 to fall under the first. "  -h, --help" has
// 12 characters and gets 12 spaces of padding.
QString optionsText(const QList<QCommandLineOption>& options) {
    QString text;
    for (const QCommandLineOption& o : options) {
        if (o.flags() & QCommandLineOption::HiddenFromHelp) continue;
        QStringList names;
        for (const QString& n : o.names()) {
            // The parser accepts -? as well, but the help does not list it.
            if (n == u"?") continue;
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        }
        QString head = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        // The value name is what tells the reader that the option needs a value, as in --desde
        // DATA.
        if (!o.valueName().isEmpty()) head += QLatin1Char(' ') + o.valueName();
        const QStringList lines = o.description().split(QLatin1Char('\n'));
        // A longer head is not cut: "  --somente-sem-problemas" has 25 characters, so its text
        // starts one column to the right of the lines below it. Taking first() is fine even for an
        // empty description, as split still gives one part.
        text += head.leftJustified(24) + QLatin1Char(' ') + lines.first() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(25, QLatin1Char(' ')) + lines.at(i) + QLatin1Char('\n');
    }
    return text;
}

// Gives "receber-pedidos [--config ARQUIVO] migrar", but "receber-pedidos iniciar PASTA …" for an
// entry that doesn't use the configuration.
QString synopsis(const CommandEntry& c) {
    return kProgram + (c.usesConfig ? QStringLiteral(" [--config ARQUIVO] ") : QStringLiteral(" ")) +
           c.synopsis;
}

// Starts from a fresh Result, so a refusal carries no command, arguments or configuration path
// read before the error.
CommandLine::Result refuse(const QString& text) {
    CommandLine::Result r;
    r.action = CommandLine::Action::Refuse;
    r.text = text;
    return r;
}

// Without a command it points to the general help; with gerar it gives "Veja: receber-pedidos
// gerar --help".
QString seeHelp(const QString& command = {}) {
    return QStringLiteral("Veja: ") + kProgram +
           (command.isEmpty() ? QString() : QLatin1Char(' ') + command) + QStringLiteral(" --help");
}

}  // namespace

QStringList CommandLine::commands() {
    QStringList names;
    for (const CommandEntry& c : entries()) names << c.name;
    return names;
}

QString CommandLine::version() {
    // RP_VERSION must be a string literal defined by the build, since QStringLiteral does not take
    // a run-time value.
    return kProgram + QLatin1Char(' ') + QStringLiteral(RP_VERSION);
}

QString CommandLine::help() {
    // Written by hand and not built from entries(), so a new command or a changed option has to be
    // entered here as well as in the table. Each command's own help follows the table by itself.
    QString text = QStringLiteral(
        "Uso:\n"
        "  receber-pedidos [--config ARQUIVO]                      a janela principal\n"
        "  receber-pedidos [--config ARQUIVO] receber VENDEDOR     recebe os arquivos de vendas do vendedor\n"
        "  receber-pedidos [--config ARQUIVO] receber --todos      recebe os arquivos de todos os "
        "vendedores\n"
        "  receber-pedidos [--config ARQUIVO] gerar VENDEDOR       importa os arquivos de vendas e lista os "
        "pedidos\n"
        "  receber-pedidos [--config ARQUIVO] gerar VENDEDOR --arquivo CAMINHO\n"
        "        importa um único arquivo de vendas do vendedor (por exemplo, de volta de importados/)\n"
        "  receber-pedidos [--config ARQUIVO] gerar VENDEDOR --descartar\n"
        "        importa mesmo que haja pedidos recebidos ainda não atualizados (eles são descartados)\n"
        "  receber-pedidos [--config ARQUIVO] verificar VENDEDOR   lista os problemas dos pedidos "
        "importados\n"
        "  receber-pedidos [--config ARQUIVO] atualizar VENDEDOR   grava os pedidos importados na "
        "retaguarda\n"
        "        (os pedidos já atualizados antes são ignorados e listados)\n"
        "  receber-pedidos [--config ARQUIVO] atualizar VENDEDOR --somente-sem-problemas\n"
        "        grava só os pedidos sem problemas; os outros aguardam correção\n"
        "  receber-pedidos [--config ARQUIVO] historico [VENDEDOR] [--desde DATA]\n"
        "        as execuções de Receber, Gerar Vendas e Atualizar gravadas no histórico\n"
        "  receber-pedidos [--config ARQUIVO] historico --sem-envio DIAS\n"
        "        os vendedores de quem não chegou arquivo nos últimos DIAS dias (sai com 3 se houver)\n"
        "  receber-pedidos [--config ARQUIVO] relatorio sintetico|analitico VENDEDOR --pdf SAIDA.pdf\n"
        "  receber-pedidos [--config ARQUIVO] configurar CHAVE [VALOR]\n"
        "        CHAVE: FTP, USUARIO, DIRETORIO, PORTA, TIMEOUT, PROTOCOLO, TLS, CA, CHAVE_SSH, "
        "KNOWN_HOSTS,\n"
        "        TENTATIVAS;\n"
        "        sem VALOR mostra o valor atual. SENHA é lida da entrada padrão, nunca da linha de comando.\n"
        "  receber-pedidos iniciar PASTA [--demo]                  nova instalação (configuração e bancos "
        "vazios;\n"
        "        --demo acrescenta dados de exemplo, arquivos de vendas e uma pasta de FTP local)\n"
        "  receber-pedidos iniciar PASTA --postgresql URI [--demo]\n"
        "        nova instalação com a retaguarda num banco de dados PostgreSQL já existente\n"
        "        (URI sem senha: ela fica em ~/.pgpass ou no arquivo indicado por PGPASSFILE)\n"
        "  receber-pedidos [--config ARQUIVO] migrar               cria as tabelas próprias do programa que "
        "faltam\n"
        "        (não altera nenhuma tabela da retaguarda)\n"
        "  receber-pedidos --help | --version\n"
        "  receber-pedidos COMANDO --help                          o uso de um comando\n"
        "\n"
        "Opções:\n"
        "  --config ARQUIVO         o arquivo de configuração\n"
        "  --verbose                mostra também no erro padrão o que vai para o registro de suporte\n"
        "  -h, --help               mostra esta ajuda\n"
        "  -v, --version            mostra a versão\n"
        "  e as opções do Qt, como -platform NOME e -style NOME\n"
        "\n"
        "Sem --config, o arquivo receber-pedidos.ini ao lado do programa, se houver; senão\n"
        "$XDG_CONFIG_HOME/receber-pedidos/receber-pedidos.ini (~/.config/receber-pedidos/…).\n"
        "Registro de suporte: $XDG_STATE_HOME/receber-pedidos/receber-pedidos.log "
        "(~/.local/state/receber-pedidos/…).\n"
        "Códigos de saída: 0 concluído, 1 erro, 2 uso incorreto, 3 verificar encontrou problemas.\n");
    return text;
}

// Returns an empty string for an unknown command. The help option is put before the command's own,
// as the table does not hold it.
QString CommandLine::help(const QString& command) {
    const CommandEntry* c = findEntry(command);
    if (!c) return {};
    return QStringLiteral("Uso: ") + synopsis(*c) + QStringLiteral("\n\n") + c->description +
           QStringLiteral("\n\nOpções:\n") +
           optionsText(QList<QCommandLineOption>{helpOption()} + c->options);
}

// The order of the checks decides which message or text wins when several apply: errors of the
// first pass, general help, version, unknown command, errors of the second pass, the command's
// help, and last a --config the command can't use. Nothing is printed here; the caller acts on the
// Result.
CommandLine::Result CommandLine::parse(const QStringList& arguments) {
    // The options made here have no descriptions because the general help is a fixed text.
    const QCommandLineOption config(QStringLiteral("config"), QString(), QStringLiteral("ARQUIVO"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QString());
    const QCommandLineOption help(helpOption());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    // One list for the parser and for flagWithValue, so both agree on which options are flags.
    const QList<QCommandLineOption> programOptions =
        QList<QCommandLineOption>{config, verbose, help, version} + qtOptions();

    QCommandLineParser top;
    prepare(top);
    // The first argument that is not an option is the command; what follows is its own.
    top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    top.addOptions(programOptions);
    // The parser skips the first element as the program's name, so one is put in front; without it
    // the first real argument would be lost. Calling parse leaves the error handling to this
    // function, where process would print a message and exit.
    if (!top.parse(QStringList{kProgram} + arguments)) {
        // Unknown names are tested first because the two checks below assume that the options are
        // known.
        if (!top.unknownOptionNames().isEmpty())
            return refuse(QStringLiteral("Opção desconhecida: %1\n\n")
                              .arg(typed(arguments, top.unknownOptionNames().first())) +
                          CommandLine::help());
        // This comes before the missing-value case, which would otherwise ask for a value the
        // option cannot take.
        const QString flag = flagWithValue(arguments, programOptions);
        if (!flag.isEmpty())
            return refuse(QStringLiteral("A opção %1 não aceita valor\n").arg(flag) + seeHelp());
        // An option without its value; only the last argument can be one.
        const QString last = arguments.isEmpty() ? QString() : arguments.constLast();
        // A lone dash counts here too, as prepare lets words be written that way.
        if (last == u"--config" || last == u"-config")
            return refuse(QStringLiteral("--config: informe o ARQUIVO\n") + seeHelp());
        // Left for the other options that need a value, such as a trailing -platform.
        return refuse(QStringLiteral("%1: informe o valor\n").arg(last) + seeHelp());
    }
    // Help before the command name shows the general text even when a command follows: "--help
    // gerar" ends here, while "gerar --help" reaches the second pass. It also wins over --version.
    if (top.isSet(help)) {
        Result r;
        r.action = Action::ShowText;
        r.text = CommandLine::help();
        return r;
    }
    if (top.isSet(version)) {
        Result r;
        r.action = Action::ShowText;
        r.text = CommandLine::version() + QLatin1Char('\n');
        return r;
    }

    Result r;
    // Empty when --config was not given. If it is repeated, value() returns the last one.
    r.config = top.value(config);
    r.verbose = top.isSet(verbose);
    const QStringList positional = top.positionalArguments();
    if (positional.isEmpty()) return r;  // the window

    r.command = positional.first();
    const CommandEntry* entry = findEntry(r.command);
    // A mistyped command gets a short pointer to the help, while an unknown option gets the whole
    // help text after its message.
    if (!entry) return refuse(QStringLiteral("Comando desconhecido: %1\n").arg(r.command) + seeHelp());

    // The first pass stopped reading options at the command, so they are still here as typed:
    // "gerar 000123 --descartar" leaves "000123" and "--descartar".
    const QStringList rest = positional.mid(1);
    // Left in the default mode for mixed arguments, so options may stand before or after VENDEDOR.
    // It doesn't know the program's options, so --verbose after the command is refused as unknown.
    QCommandLineParser own;
    prepare(own);
    own.addOption(help);
    own.addOptions(entry->options);
    const QList<QCommandLineOption> ownOptions = QList<QCommandLineOption>{help} + entry->options;
    if (!own.parse(QStringList{kProgram} + rest)) {
        // The same order of checks as in the first pass, but the messages lead to the help of this
        // command.
        if (!own.unknownOptionNames().isEmpty())
            return refuse(QStringLiteral("Opção desconhecida: %1\n\n")
                              .arg(typed(rest, own.unknownOptionNames().first())) +
                          CommandLine::help(entry->name));
        const QString flag = flagWithValue(rest, ownOptions);
        if (!flag.isEmpty())
            return refuse(QStringLiteral("A opção %1 não aceita valor\n").arg(flag) + seeHelp(entry->name));
        // An option without its value: the command says what it needed, as it always has.
        r.action = Action::Command;
        // Passed on unparsed so that the command itself meets the missing value: "historico
        // --desde" reaches its loop with --desde last, and it answers with the date formats it
        // takes.
        r.args = rest;
        return r;
    }
    // Tested before the --config check below, so "--config x iniciar --help" still shows the help.
    if (own.isSet(help)) {
        r.action = Action::ShowText;
        r.text = CommandLine::help(entry->name);
        return r;
    }
    // Refused and not ignored, so nobody believes that the named file was used or created.
    if (!entry->usesConfig && !r.config.isEmpty())
        return refuse(
            QStringLiteral("%1 não usa --config: a configuração é criada na PASTA\n").arg(entry->name) +
            seeHelp(entry->name));

    r.action = Action::Command;
    // Rebuilds the arguments in one form: positional ones first, then the options in table order,
    // with each value as an argument of its own. "relatorio --pdf=s.pdf sintetico 000123" becomes
    // "sintetico", "000123", "--pdf", "s.pdf", so the commands needn't handle the = form or a
    // single dash.
    r.args = own.positionalArguments();
    for (const QCommandLineOption& o : entry->options) {
        // The last name is used, so an option with a short and a long name must list the long one
        // last; this is the spelling the command compares with.
        const QString name = QStringLiteral("--") + o.names().constLast();
        if (o.valueName().isEmpty()) {
            // A flag given twice arrives once.
            if (own.isSet(o)) r.args << name;
        } else {
            // Repeated values are all passed on, in the order typed, and the command decides:
            // relatorio refuses a second --pdf, while historico keeps the last --desde.
            for (const QString& value : own.values(o)) r.args << name << value;
        }
    }
    return r;
}

}  // namespace rp::cli
