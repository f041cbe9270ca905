/*
 * Turns the program's arguments into a Result: open the window, print a text, refuse, or run a
 * command with its Arguments. One table of entries feeds the parsing, the usage and help texts and
 * the lookup of handlers, so a change to a command is made there. CommandLine::parse reads what
 * stands before the command with one parser and passes the rest to parseOwn, which reads it with a
 * second parser built from that command's entry. The Result carries --config, --verbose and
 * --quiet from the first stage into the second, where they are merged with those given after the
 * command.
 */
#include "app/cli/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

#include "app/cli/cli.h"

namespace rp::cli {

namespace {

// Also placed before the arguments at each parse, because QCommandLineParser takes the first
// element of its list as the program's name and skips it.
const QString kProgram = QStringLiteral("receber-pedidos");

// One way of calling a command, and what it does in a few words (the
// program's --help lists every form with its summary).
struct Form {
    QString synopsis;  // after "receber-pedidos [--config ARQUIVO] "
    QString summary;
};

// A command: what its --help says, the options it takes besides --help,
// what it needs to run and what runs it. The README's command list and the
// manual page's headings are checked against these forms, so they say what
// the program takes; dispatch, usage texts and parsing come from here too.
struct CommandEntry {
    QString name;
    QList<Form> forms;
    QString description;
    QList<QCommandLineOption> options;
    // When false, usage and help leave --config out and parseOwn refuses it, even when it was
    // given before the command.
    bool usesConfig = true;
    FrontEnd frontEnd = FrontEnd::Console;
    // Each entry sets one of the two handlers and leaves the other null. The entries are filled by
    // position, so an entry that uses withFile writes a nullptr for withContext first, and a new
    // field placed in between would shift the values after it.
    ContextHandler withContext = nullptr;
    FileHandler withFile = nullptr;
};

QCommandLineOption helpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                              QStringLiteral("mostra esta ajuda e não faz mais nada"));
}

// Built at the first call and never changed afterwards, so pointers to its entries stay valid
// until the program ends. The order here is the order in which the help texts and the lists show
// the commands.
const QList<CommandEntry>& entries() {
    static const QList<CommandEntry> all = {
        {QStringLiteral("receber"),
         {{QStringLiteral("receber VENDEDOR"), QStringLiteral("recebe os arquivos de vendas do vendedor")},
          {QStringLiteral("receber --todos"), QStringLiteral("recebe os de todos os vendedores")}},
         QStringLiteral("\"Receber\": traz do servidor (FTP, FTPS ou SFTP) para a pasta de trabalho os\n"
                        "arquivos de vendas do vendedor (VENDAS, o código de seis caracteres, qualquer\n"
                        "texto e .txt) e renomeia cada um no servidor para BKP_…, para que não seja\n"
                        "recebido de novo.\n"
                        "Só um recebimento por vez em cada pasta de trabalho: outro que comece enquanto\n"
                        "este trabalha para na hora (código de saída 1)."),
         {QCommandLineOption(QStringLiteral("todos"),
                             QStringLiteral("os arquivos de todos os vendedores que estão no\n"
                                            "servidor, numa só conexão (para o cron ou um timer\n"
                                            "do systemd)"))},
         true,
         FrontEnd::Console,
         receber},
        {QStringLiteral("gerar"),
         {{QStringLiteral("gerar VENDEDOR [--arquivo CAMINHO] [--descartar]"),
           QStringLiteral("importa os arquivos e lista os pedidos")}},
         QStringLiteral("\"Gerar Vendas\" sem a janela: importa os arquivos de vendas do vendedor da pasta\n"
                        "de trabalho para os pedidos recebidos, grava os clientes na retaguarda e nas\n"
                        "empresas que os recebem, guarda os arquivos em importados/ e lista os pedidos\n"
                        "recebidos. Tudo ou nada: um erro não deixa nada pela metade.\n"
                        "Recusa (código de saída 1) esvaziar pedidos recebidos que ainda não foram\n"
                        "atualizados, de qualquer vendedor, a não ser com --descartar."),
         {QCommandLineOption(QStringLiteral("arquivo"),
                             QStringLiteral("importa só este arquivo de vendas do vendedor (por\n"
                                            "exemplo, um que voltou de importados/)"),
                             QStringLiteral("CAMINHO")),
          QCommandLineOption(QStringLiteral("descartar"),
                             QStringLiteral("descarta os pedidos recebidos ainda não atualizados\n"
                                            "(ficam anotados no histórico)"))},
         true,
         FrontEnd::Console,
         gerar},
        {QStringLiteral("verificar"),
         {{QStringLiteral("verificar VENDEDOR"), QStringLiteral("lista os problemas dos pedidos recebidos")}},
         QStringLiteral("Lista os problemas dos pedidos recebidos: itens de produtos desconhecidos,\n"
                        "clientes e formas de pagamento desconhecidos, totais que diferem dos itens\n"
                        "e pedidos já atualizados. Sai com 3 quando lista algum, 0 quando não há nada."),
         {},
         true,
         FrontEnd::Console,
         verificar},
        {QStringLiteral("atualizar"),
         {{QStringLiteral("atualizar VENDEDOR [--somente-sem-problemas]"),
           QStringLiteral("grava os pedidos recebidos na retaguarda")}},
         QStringLiteral("\"Atualizar\": grava os pedidos recebidos do vendedor, com seus itens, na\n"
                        "retaguarda, com novos códigos em sequência e numa só transação. Mostra antes os\n"
                        "problemas encontrados; os pedidos já atualizados antes são ignorados e listados."),
         {QCommandLineOption(QStringLiteral("somente-sem-problemas"),
                             QStringLiteral("grava só os pedidos sem problemas; os outros\n"
                                            "continuam nos pedidos recebidos para serem\n"
                                            "corrigidos"))},
         true,
         FrontEnd::Console,
         atualizar},
        {QStringLiteral("historico"),
         {{QStringLiteral("historico [VENDEDOR] [--desde DATA]"),
           QStringLiteral("as execuções gravadas no histórico")},
          {QStringLiteral("historico --sem-envio DIAS"),
           QStringLiteral("os vendedores sem arquivo há DIAS dias")}},
         QStringLiteral("As execuções de Receber, Gerar Vendas e Atualizar gravadas no histórico, das\n"
                        "mais novas para as mais antigas, cada uma com seus detalhes.\n"
                        "Com --sem-envio, os vendedores da retaguarda de quem não chegou nenhum arquivo\n"
                        "nos últimos DIAS dias, com a data do último arquivo; sai com 3 quando lista\n"
                        "algum, 0 quando não falta ninguém."),
         {QCommandLineOption(QStringLiteral("desde"),
                             QStringLiteral("só as execuções a partir deste dia (16/12/2026 ou\n"
                                            "2026-12-16)"),
                             QStringLiteral("DATA")),
          QCommandLineOption(QStringLiteral("sem-envio"),
                             QStringLiteral("os vendedores sem arquivo recebido nos últimos DIAS\n"
                                            "dias"),
                             QStringLiteral("DIAS"))},
         true,
         FrontEnd::Console,
         historico},
        {QStringLiteral("migrar"),
         {{QStringLiteral("migrar"), QStringLiteral("cria as tabelas do programa que faltam")}},
         QStringLiteral("Cria as tabelas próprias do programa que faltam numa instalação feita por uma\n"
                        "versão anterior, ou numa retaguarda PostgreSQL que ainda não as tem. Não altera\n"
                        "nenhuma tabela da retaguarda nem dos pedidos recebidos."),
         {},
         true,
         FrontEnd::Console,
         migrar},
        {QStringLiteral("relatorio"),
         {{QStringLiteral("relatorio sintetico|analitico VENDEDOR --pdf SAIDA.pdf"),
           QStringLiteral("grava o relatório em PDF")}},
         QStringLiteral("Grava em PDF o relatório sintético ou analítico dos pedidos recebidos do\n"
                        "vendedor, com as mesmas páginas da visualização. Não precisa de tela."),
         {QCommandLineOption(QStringLiteral("pdf"), QStringLiteral("o arquivo PDF a gravar"),
                             QStringLiteral("SAIDA.pdf"))},
         true,
         FrontEnd::Painter,
         relatorio},
        {QStringLiteral("configurar"),
         {{QStringLiteral("configurar CHAVE [VALOR]"),
           QStringLiteral("mostra ou altera um valor da conexão")}},
         QStringLiteral("Mostra (sem VALOR) ou altera um valor da conexão no arquivo de configuração.\n"
                        "CHAVE: FTP, USUARIO, DIRETORIO, PORTA, TIMEOUT, PROTOCOLO (ftp, ftps ou sftp),\n"
                        "TLS (0 ou 1), CA (arquivo de certificados), CHAVE_SSH (chave privada do SFTP),\n"
                        "KNOWN_HOSTS (hosts conhecidos do SFTP), TENTATIVAS (1 a 10), ESPERA_ESTAVEL\n"
                        "(segundos que um arquivo do servidor deve ficar sem mudar antes de ser baixado,\n"
                        "0 a 600; 0 não espera) ou SENHA. SENHA é\n"
                        "lida da entrada padrão (sem eco num terminal), nunca da linha de comando."),
         {},
         true,
         FrontEnd::Console,
         nullptr,
         configurar},
        {QStringLiteral("iniciar"),
         {{QStringLiteral("iniciar [PASTA] [--demo]"), QStringLiteral("cria uma instalação nova")},
          {QStringLiteral("iniciar [PASTA] --postgresql URI [--demo]"),
           QStringLiteral("com a retaguarda num servidor PostgreSQL")}},
         QStringLiteral("Cria uma instalação nova na PASTA: o arquivo de configuração\n"
                        "PASTA/receber-pedidos.ini, todos os bancos de dados com suas tabelas em\n"
                        "PASTA/dados e a pasta de trabalho PASTA/trabalho. Recusa uma pasta que já tem\n"
                        "um arquivo de configuração.\n"
                        "Sem PASTA, a instalação do programa instalado: a configuração em\n"
                        "$XDG_CONFIG_HOME/receber-pedidos/ (~/.config/receber-pedidos/), os bancos de\n"
                        "dados e a pasta de trabalho em $XDG_DATA_HOME/receber-pedidos/\n"
                        "(~/.local/share/receber-pedidos/).\n"
                        "Com --postgresql, a retaguarda (RETAGUARDA, PEDIDOS e SELETOR) fica no banco de\n"
                        "dados PostgreSQL já existente do URI: as tabelas que faltam são criadas nele e\n"
                        "as que já existem ficam como estão, com suas linhas. RECEBER continua em\n"
                        "PASTA/dados/receber. O URI não leva senha: ela fica no arquivo de senhas do\n"
                        "PostgreSQL (~/.pgpass, ou o arquivo indicado por PGPASSFILE)."),
         {QCommandLineOption(QStringLiteral("postgresql"),
                             QStringLiteral("a retaguarda num servidor PostgreSQL, por exemplo\n"
                                            "postgresql://pedidos@servidor:5432/retaguarda"),
                             QStringLiteral("URI")),
          QCommandLineOption(QStringLiteral("demo"),
                             QStringLiteral("acrescenta dados de exemplo, arquivos de vendas e uma\n"
                                            "pasta de FTP local para o servidor de demonstração"))},
         false,
         FrontEnd::Console,
         nullptr,
         iniciar},
    };
    return all;
}

// The name must match exactly, case included; null means there is no such command.
const CommandEntry* findEntry(const QString& name) {
    for (const CommandEntry& c : entries())
        if (c.name == name) return &c;
    return nullptr;
}

// Qt's own options, which the windows' application object takes out of the
// arguments (QGuiApplication and QApplication). Accepted here so that
// "-platform offscreen" or "-style Fusion" can come before any command.
QList<QCommandLineOption> qtOptions() {
    QList<QCommandLineOption> options;
    // These are declared with a value so that the parser takes the next argument along with them.
    // In "-platform offscreen receber 123", offscreen would otherwise be taken for the command.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style",
                             "stylesheet", "qmljsdebugger", "dialogs", "fontengine"})
        options << QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("VALOR"));
    // These stand alone: declared with a value, they would swallow the command that follows them.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "testability"})
        options << QCommandLineOption(QString::fromLatin1(name), QString());
    for (QCommandLineOption& o : options) o.setFlags(QCommandLineOption::HiddenFromHelp);
    return options;
}

// Both parsers go through here, so an option is read the same way before and after the command.
void prepare(QCommandLineParser& parser) {
    // "-platform" is one option, not -p -l -a …, as Qt's own options are written.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

// The argument as it was typed for an option name the parser did not know.
QString typed(const QStringList& arguments, const QString& name) {
    for (const QString& a : arguments) {
        // What follows a bare "--" is not an option, even with a leading dash.
        if (a == u"--") break;
        if (!a.startsWith(QLatin1Char('-'))) continue;
        QString bare = a;
        while (bare.startsWith(QLatin1Char('-'))) bare.remove(0, 1);
        // The parser reports a name without its dashes or value, so both are taken off before
        // comparing: for "foo" the argument "-foo=1" matches, and "-foo" is returned, with the
        // single dash the operator typed.
        if (bare == name || bare.startsWith(name + QLatin1Char('=')))
            return a.section(QLatin1Char('='), 0, 0);
    }
    // When no argument matches, the dashes are put back by length: one for a single letter, two
    // for a longer name.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// "--name=value" given to an option that takes no value; empty when none was.
QString flagWithValue(const QStringList& arguments, const QList<QCommandLineOption>& options) {
    // The parser's failure is only a yes or no here, so the arguments are searched again to find
    // out which one caused it.
    for (const QString& a : arguments) {
        if (a == u"--") break;
        if (!a.startsWith(QLatin1Char('-')) || !a.contains(QLatin1Char('='))) continue;
        // Cut at the first equals sign: "--quiet=a=b" gives "--quiet", which is kept with its
        // dashes for the message while the bare name is looked up.
        QString name = a.section(QLatin1Char('='), 0, 0);
        const QString shown = name;
        while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
        // An option without a value name takes no value. "--config=x.ini" therefore passes, and
        // "--quiet=1" is reported.
        for (const QCommandLineOption& o : options)
            if (o.valueName().isEmpty() && o.names().contains(name)) return shown;
    }
    return {};
}

QString optionsText(const QList<QCommandLineOption>& options) {
    QString text;
    for (const QCommandLineOption& o : options) {
        if (o.flags() & QCommandLineOption::HiddenFromHelp) continue;
        QStringList names;
        for (const QString& n : o.names()) {
            // "?" still works as a name for the help option, but is not shown.
            if (n == u"?") continue;
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        }
        QString head = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty()) head += QLatin1Char(' ') + o.valueName();
        const QStringList lines = o.description().split(QLatin1Char('\n'));
        // Descriptions start after 24 columns and a space: "  --quiet" has 9 characters and gets
        // 15 spaces of padding. A longer head is not cut: "  --somente-sem-problemas" has 25, so
        // its first line starts one column further right.
        text += head.leftJustified(24) + QLatin1Char(' ') + lines.first() + QLatin1Char('\n');
        // Line breaks come from the description's own text, which is not wrapped again; later
        // lines are indented by 25 to match the 24 columns and the space above.
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(25, QLatin1Char(' ')) + lines.at(i) + QLatin1Char('\n');
    }
    return text;
}

// "receber-pedidos [--config ARQUIVO] " and a form of the command.
QString commandPrefix(const CommandEntry& c) {
    // Ends in a space in both cases, so a form can be added directly.
    return kProgram + (c.usesConfig ? QStringLiteral(" [--config ARQUIVO] ") : QStringLiteral(" "));
}

// text broken at spaces into lines of at most kColumns characters, every
// line after the first indented by `indent` spaces.
QString wrapped(const QString& text, int indent) {
    QString out;
    // Splitting at spaces drops the leading ones, so they are counted and put back; usageOf relies
    // on this to line up its later forms.
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' ')) ++lead;
    QString line = text.left(lead);
    bool first = true;
    for (const QString& word : text.mid(lead).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word, so a line may fill kColumns exactly. Breaks fall
        // only between words: a longer word stays whole. The first word is never moved down, which
        // would leave an empty line above it.
        if (!first && line.size() + 1 + word.size() > CommandLine::kColumns) {
            out += line + QLatin1Char('\n');
            // The indent already separates the next word from the margin, so no further space is
            // added before it.
            line = QString(indent, QLatin1Char(' '));
        } else if (!first) {
            line += QLatin1Char(' ');
        }
        line += word;
        first = false;
    }
    return out + line;
}

// "Uso: " and the command's forms: on one line joined by " | " when that
// fits, else one form a line.
QString usageOf(const CommandEntry& c) {
    const QString head = QStringLiteral("Uso: ");
    QStringList bare;
    QStringList whole;
    for (const Form& f : c.forms) {
        bare << f.synopsis;
        whole << commandPrefix(c) + f.synopsis;
    }
    const QString oneLine = head + commandPrefix(c) + bare.join(QStringLiteral(" | "));
    if (oneLine.size() <= CommandLine::kColumns) return oneLine;
    QStringList lines;
    // The first form follows "Uso: " and the others get five spaces in its place, so the forms
    // line up. Lines broken off a form are indented by nine, which sets them apart from the start
    // of the next form.
    for (const QString& form : whole)
        lines << wrapped((lines.isEmpty() ? head : QString(head.size(), QLatin1Char(' '))) + form,
                         int(head.size()) + 4);
    return lines.join(QLatin1Char('\n'));
}

// Starts from a new Result, so nothing read before the mistake goes along with the refusal.
CommandLine::Result refuse(const QString& text) {
    CommandLine::Result r;
    r.action = CommandLine::Action::Refuse;
    r.text = text;
    return r;
}

// The options every command takes, before it or after it.
QCommandLineOption configOption() {
    // Made by a function, like the two below, so that both parsers and the help texts use one
    // definition.
    return QCommandLineOption(QStringLiteral("config"), QStringLiteral("o arquivo de configuração"),
                              QStringLiteral("ARQUIVO"));
}
QCommandLineOption verboseOption() {
    return QCommandLineOption(QStringLiteral("verbose"),
                              QStringLiteral("mostra também no erro padrão o que vai para o registro\n"
                                             "de suporte, com a conversa com o servidor"));
}
QCommandLineOption quietOption() {
    return QCommandLineOption(QStringLiteral("quiet"),
                              QStringLiteral("receber mostra só os arquivos recebidos, os avisos e\n"
                                             "os erros (receber --todos já é assim)"));
}

// Without a command it points to the program's own help, for mistakes made before a command is
// known.
QString seeHelp(const QString& command = {}) {
    return QStringLiteral("Veja: ") + kProgram +
           (command.isEmpty() ? QString() : QLatin1Char(' ') + command) + QStringLiteral(" --help");
}

// The command's own arguments as its entry's options read them.
Arguments parsedArguments(const CommandEntry& entry, const QCommandLineParser& own) {
    Arguments a;
    a.positional = own.positionalArguments();
    a.usage = usageOf(entry);
    for (const QCommandLineOption& o : entry.options) {
        // Options that were not given get no key at all, which keeps "not given" apart from "given
        // with an empty value".
        if (!own.isSet(o)) continue;
        // The last name of an option is the key its command must ask for, so an option with
        // several names needs its long one last.
        const QString name = o.names().constLast();
        a.options.insert(name, o.valueName().isEmpty()
                                   ? QStringList(int(own.optionNames().count(name)), QString())
                                   : own.values(o));
    }
    return a;
}

// What follows the command: its arguments, its options and its --help; the
// program's own options are taken there too, as they are before it:
// "receber 123 --verbose". r holds what came before the command.
CommandLine::Result parseOwn(const CommandEntry& entry, const QStringList& rest, CommandLine::Result r) {
    // r is a copy, so what is merged into it here does not reach the caller except through the
    // returned Result.
    const QCommandLineOption config(configOption());
    const QCommandLineOption verbose(verboseOption());
    const QCommandLineOption quiet(quietOption());
    const QCommandLineOption help(helpOption());
    const QList<QCommandLineOption> anywhere{config, verbose, quiet};
    // The command's options and help are kept apart from the program's own, because only the
    // entry's options end up in Arguments.
    const QList<QCommandLineOption> ownOptions = QList<QCommandLineOption>{help} + entry.options;
    const auto prepared = [&](QCommandLineParser& own) {
        prepare(own);
        own.addOptions(ownOptions);
        own.addOptions(anywhere);
    };
    QCommandLineParser own;
    prepared(own);
    QString missingValue;
    // parse() fails for three kinds of mistake: an unknown option, a flag given a value, and an
    // option lacking its value. They are told apart in that order, and what is left after the
    // first two must be the third.
    if (!own.parse(QStringList{kProgram} + rest)) {
        if (!own.unknownOptionNames().isEmpty())
            return refuse(QStringLiteral("Opção desconhecida: %1\n")
                              .arg(typed(rest, own.unknownOptionNames().first())) +
                          seeHelp(entry.name));
        const QString flag = flagWithValue(rest, ownOptions + anywhere);
        if (!flag.isEmpty())
            return refuse(QStringLiteral("A opção %1 não aceita valor\n").arg(flag) + seeHelp(entry.name));
        const QString last = rest.isEmpty() ? QString() : rest.constLast();
        // --config belongs to the program, so its missing value is refused here; for a command's
        // own option the command words the message itself.
        if (last == u"--config" || last == u"-config")
            return refuse(QStringLiteral("--config: informe o ARQUIVO\n") + seeHelp(entry.name));
        // An option without its value, which only the last argument can be:
        // the command says what it needed, as it always has.
        missingValue = last;
        while (missingValue.startsWith(QLatin1Char('-'))) missingValue.remove(0, 1);
        // Reads the line again without the bare option. "historico 123 --desde" is parsed as
        // "historico 123", and "desde" goes into missingValue for historico to complain about.
        // Each call has one argument fewer, so this ends.
        r = parseOwn(entry, rest.mid(0, rest.size() - 1), r);
        // A help text or a refusal from the shorter line stands as it is: "historico --help
        // --desde" still shows the help.
        if (r.action == CommandLine::Action::Command) r.args.missingValue = missingValue;
        return r;
    }
    // Help comes before the checks on --config, so it is shown even when those would refuse the
    // line.
    if (own.isSet(help)) {
        r.action = CommandLine::Action::ShowText;
        r.text = CommandLine::help(entry.name);
        return r;
    }
    if (own.isSet(config)) {
        // The file given before the command comes first in the list, as an empty string when there
        // was none, followed by those given after it.
        const QStringList given = QStringList{r.config} + own.values(config);
        // The same file may be repeated, but "--config a.ini receber 123 --config b.ini" is
        // refused. Names are compared as text, so "./a.ini" and "a.ini" count as different.
        for (const QString& other : given)
            if (!other.isEmpty() && other != given.constLast())
                return refuse(QStringLiteral("--config dado mais de uma vez, com arquivos diferentes\n") +
                              seeHelp(entry.name));
        r.config = given.constLast();
    }
    // Either place is enough: a flag set before the command is not lost when it is absent after
    // it.
    r.verbose = r.verbose || own.isSet(verbose);
    r.quiet = r.quiet || own.isSet(quiet);
    // Checked after the merge, so that a --config given before the command is caught as well.
    if (!entry.usesConfig && !r.config.isEmpty())
        return refuse(
            QStringLiteral("%1 não usa --config: a configuração é criada na PASTA\n").arg(entry.name) +
            seeHelp(entry.name));

    r.action = CommandLine::Action::Command;
    r.args = parsedArguments(entry, own);
    return r;
}

}  // namespace

QStringList CommandLine::commands() {
    QStringList names;
    for (const CommandEntry& c : entries()) names << c.name;
    return names;
}

// RP_VERSION must be a string literal defined when the program is built, since QStringLiteral
// accepts nothing else.
QString CommandLine::version() {
    return kProgram + QLatin1Char(' ') + QStringLiteral(RP_VERSION);
}

QString CommandLine::help() {
    // The summaries start in one column; a form too wide for it has its
    // summary on the next line.
    constexpr int kSummaryColumn = 36;
    QString text = QStringLiteral(
        "Uso: receber-pedidos [OPÇÕES] [COMANDO [ARGUMENTOS E OPÇÕES DO COMANDO]]\n"
        "\n"
        "Sem COMANDO, abre a janela principal. Os comandos:\n");
    for (const CommandEntry& c : entries()) {
        for (const Form& f : c.forms) {
            QString line = QStringLiteral("  ") + f.synopsis;
            // The 1 keeps at least one space before the summary, so up to 35 characters fit on the
            // line. "  receber VENDEDOR" has 18 and is padded to 36; the form of gerar, with 50,
            // has its summary on the next line.
            if (line.size() + 1 > kSummaryColumn)
                line += QLatin1Char('\n') + QString(kSummaryColumn, QLatin1Char(' '));
            else
                line = line.leftJustified(kSummaryColumn);
            text += line + f.summary + QLatin1Char('\n');
        }
    }
    text += QStringLiteral(
        "\n"
        "receber-pedidos COMANDO --help mostra o uso de um comando e não faz mais nada.\n"
        "\n"
        "Opções (antes ou depois do comando):\n");
    // The version option is written out again here because parse() needs no description for it;
    // its names must stay the same in both places.
    text += optionsText({configOption(), verboseOption(), quietOption(), helpOption(),
                         QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                            QStringLiteral("mostra a versão"))});
    text += QStringLiteral(
        "  e as opções do Qt, como -platform NOME e -style NOME (antes do comando)\n"
        "\n"
        "Sem --config, o arquivo receber-pedidos.ini ao lado do programa, se houver;\n"
        "senão $XDG_CONFIG_HOME/receber-pedidos/receber-pedidos.ini\n"
        "(~/.config/receber-pedidos/…).\n"
        "Registro de suporte: $XDG_STATE_HOME/receber-pedidos/receber-pedidos.log\n"
        "(~/.local/state/receber-pedidos/…).\n"
        "Códigos de saída: 0 concluído, 1 erro, 2 uso incorreto, 3 verificar ou\n"
        "historico --sem-envio encontraram algo.\n");
    return text;
}

// An unknown command gives an empty text, not an error. The command's own options come right after
// --help, and the program's follow them.
QString CommandLine::help(const QString& command) {
    const CommandEntry* c = findEntry(command);
    if (!c) return {};
    QList<QCommandLineOption> options = QList<QCommandLineOption>{helpOption()} + c->options;
    if (c->usesConfig) options << configOption();
    options << verboseOption() << quietOption();
    return usageOf(*c) + QStringLiteral("\n\n") + c->description + QStringLiteral("\n\nOpções:\n") +
           optionsText(options);
}

QString CommandLine::usage(const QString& command) {
    const CommandEntry* c = findEntry(command);
    return c ? usageOf(*c) : QString();
}

QStringList CommandLine::synopses() {
    // The first line is the call without a command, which opens the window and so has no entry of
    // its own.
    QStringList all{kProgram + QStringLiteral(" [--config ARQUIVO]")};
    for (const CommandEntry& c : entries())
        for (const Form& f : c.forms) all << commandPrefix(c) + f.synopsis;
    all << kProgram + QStringLiteral(" --help | --version") << kProgram + QStringLiteral(" COMANDO --help");
    return all;
}

// Like synopses(), but without the program's name and the calls that belong to no command.
QStringList CommandLine::forms() {
    QStringList all;
    for (const CommandEntry& c : entries())
        for (const Form& f : c.forms) all << f.synopsis;
    return all;
}

CommandLine::Result CommandLine::parse(const QStringList& arguments) {
    const QCommandLineOption config(configOption());
    const QCommandLineOption verbose(verboseOption());
    const QCommandLineOption quiet(quietOption());
    const QCommandLineOption help(helpOption());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    // The program's options that may also come after the command.
    const QList<QCommandLineOption> anywhere{config, verbose, quiet};
    // Qt's options are known only to this first parser; parseOwn does not add them, so after a
    // command they are refused as unknown.
    const QList<QCommandLineOption> programOptions =
        anywhere + QList<QCommandLineOption>{help, version} + qtOptions();

    QCommandLineParser top;
    prepare(top);
    // The first argument that is not an option is the command; what follows is its own.
    top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    top.addOptions(programOptions);
    // Only options before the command can fail here: from the command on, arguments are taken as
    // positional and left for parseOwn to judge.
    if (!top.parse(QStringList{kProgram} + arguments)) {
        if (!top.unknownOptionNames().isEmpty())
            return refuse(QStringLiteral("Opção desconhecida: %1\n")
                              .arg(typed(arguments, top.unknownOptionNames().first())) +
                          seeHelp());
        const QString flag = flagWithValue(arguments, programOptions);
        if (!flag.isEmpty())
            return refuse(QStringLiteral("A opção %1 não aceita valor\n").arg(flag) + seeHelp());
        // An option without its value; only the last argument can be one.
        const QString last = arguments.isEmpty() ? QString() : arguments.constLast();
        // --config has its own wording, the same as in parseOwn; another option without its value,
        // such as a lone "-platform", is named as it was typed.
        if (last == u"--config" || last == u"-config")
            return refuse(QStringLiteral("--config: informe o ARQUIVO\n") + seeHelp());
        return refuse(QStringLiteral("%1: informe o valor\n").arg(last) + seeHelp());
    }
    // Help wins over --version and over a command that follows: "--help receber" shows the
    // program's help, while "receber --help" reaches parseOwn and shows the command's.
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
    // Filled in before looking for a command, so that the window gets these values too.
    r.config = top.value(config);
    r.verbose = top.isSet(verbose);
    r.quiet = top.isSet(quiet);
    const QStringList positional = top.positionalArguments();
    // The action keeps its default value and the command stays empty.
    if (positional.isEmpty()) return r;  // the window

    r.command = positional.first();
    const CommandEntry* entry = findEntry(r.command);
    if (!entry) return refuse(QStringLiteral("Comando desconhecido: %1\n").arg(r.command) + seeHelp());

    // The command's name is taken off; parseOwn expects only what follows it.
    return parseOwn(*entry, positional.mid(1), r);
}

// For a caller that already knows the command: the Result starts without a --config, --verbose or
// --quiet, so only those among the arguments count.
CommandLine::Result CommandLine::parseCommand(const QString& command, const QStringList& arguments) {
    const CommandEntry* entry = findEntry(command);
    if (!entry) return refuse(QStringLiteral("Comando desconhecido: %1\n").arg(command) + seeHelp());
    Result r;
    r.command = command;
    return parseOwn(*entry, arguments, r);
}

CommandLine::Handler CommandLine::handler(const QString& command) {
    const CommandEntry* entry = findEntry(command);
    if (!entry) return {};
    // One of the two pointers is null, so the caller must test which one to call; for an unknown
    // command the Handler returned above is an empty one.
    return {entry->withContext, entry->withFile, entry->frontEnd};
}

}  // namespace rp::cli
