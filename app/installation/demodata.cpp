/*
 * Fills a new installation with sample data: master records, three company databases, 41
 * back-office orders and sales files in a local FTP folder. fill() runs these four steps in order
 * after the demorows::requireEmpty() check. The rows come from the constant tables at the top,
 * which the steps address by position, so moving an entry changes what orders and files refer to.
 * clientRow() serves the masters, the companies and the updated client in a sales file, which
 * keeps their data consistent. The database steps commit their own transactions, so a failure in a
 * later step does not undo an earlier one.
 */
#include "app/installation/demodata.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <cmath>

#include "data/backend/databases.h"
#include "data/backend/transaction.h"
#include "data/base/errors.h"
#include "data/installation.h"
#include "data/tables/declarations.h"
#include "data/tables/demorows.h"
#include "import/salesfilewriter.h"
#include "receive/connectionsettings.h"

namespace rp {

namespace {

// The strings are UTF-8 and must go through QString::fromUtf8() for the accents to survive. There
// is no code field: the code is the position plus one, so an entry inserted in the middle
// renumbers those after it. writeSalesFiles() registers new clients as 000031 and 000032, directly
// after the 30 entries here, so a longer table would collide with them.
struct ClienteDemo {
    const char* nome;
    const char* fantasia;
    const char* endereco;
    const char* bairro;
    const char* cidade;
    const char* cep;
    const char* fone;
    const char* contato;
    // Chooses the identity columns in clientRow(): true gives CGC and INSCRICAO, false gives CPF,
    // CI and CELULAR. The first 18 entries are true and the last 12 false.
    bool juridica;
};

// Clients 000001 to 000030, in code order.
const ClienteDemo kClientes[] = {
    {"Supermercado Boa Esperança Ltda", "Boa Esperança", "Rua São José, 145", "Centro", "Ribeirão Preto",
     "14010-060", "(16) 3610-2231", "Sérgio Antunes", true},
    {"Mercearia Irmãos Gonçalves Ltda ME", "Mercearia Gonçalves", "Av. Presidente Vargas, 2030",
     "Jardim América", "Ribeirão Preto", "14020-260", "(16) 3623-1177", "Célia Gonçalves", true},
    {"Padaria e Confeitaria Pão de Açúcar Ltda", "Pão de Açúcar", "Rua Amador Bueno, 88", "Vila Tibério",
     "Ribeirão Preto", "14050-030", "(16) 3636-5402", "Joaquim Simões", true},
    {"Empório Santa Luzia Comércio de Alimentos Ltda", "Empório Santa Luzia", "Rua Conceição, 512", "Centro",
     "Franca", "14400-070", "(16) 3722-9081", "Luzia Fernandes", true},
    {"Distribuidora Araújo & Filhos Ltda", "Araújo & Filhos", "Rodovia Anhanguera, km 312",
     "Distrito Industrial", "Ribeirão Preto", "14079-000", "(16) 3969-0450", "Otávio Araújo", true},
    {"Auto Posto Estrela D'Oeste Ltda", "Posto Estrela", "Av. Dom Pedro I, 1500", "Ipiranga",
     "Ribeirão Preto", "14055-630", "(16) 3627-3390", "Rogério Batista", true},
    {"Restaurante Sabor Mineiro Ltda", "Sabor Mineiro", "Rua Álvares Cabral, 740", "Centro", "Sertãozinho",
     "14160-010", "(16) 3945-1203", "Conceição Moreira", true},
    {"Comercial São Judas Tadeu Ltda", "São Judas", "Rua Duque de Caxias, 1010", "Centro", "Batatais",
     "14300-000", "(16) 3761-4420", "Judite Lemos", true},
    {"Açougue e Frigorífico União Ltda", "Frigorífico União", "Av. Brasil, 455", "Vila Virgínia",
     "Ribeirão Preto", "14030-140", "(16) 3617-8822", "Mário Guimarães", true},
    {"Lanchonete Café Côco Ltda ME", "Café Côco", "Rua Garibaldi, 1322", "Centro", "Ribeirão Preto",
     "14010-170", "(16) 3610-7745", "Vânia Rocha", true},
    {"Drogaria São Benedito Ltda", "Drogaria São Benedito", "Rua Tibiriçá, 300", "Centro", "Jardinópolis",
     "14680-000", "(16) 3663-1209", "Benedito Souza", true},
    {"Hortifrúti Cebolão Comércio de Frutas Ltda", "Hortifrúti Cebolão", "Av. Carlos Gomes, 77", "Centro",
     "Cravinhos", "14140-000", "(16) 3951-3318", "Ângelo Pires", true},
    {"Minimercado Três Irmãos Ltda", "Três Irmãos", "Rua Cândido Portinari, 560", "Jardim São Pedro",
     "Serrana", "14150-000", "(16) 3987-2016", "Fábio Nascimento", true},
    {"Conveniência Ponto Certo Ltda", "Ponto Certo", "Av. Antônio Diederichsen, 40", "Bonfim Paulista",
     "Ribeirão Preto", "14110-000", "(16) 3977-6015", "Patrícia Leão", true},
    {"Bar e Mercearia Zé do Pântano Ltda", "Zé do Pântano", "Rua Quintino Bocaiúva, 19", "Centro",
     "Brodowski", "14340-000", "(16) 3664-2871", "José Pântano", true},
    {"Cantina Dona Conceição Ltda ME", "Cantina Dona Conceição", "Rua Sete de Setembro, 810", "Centro",
     "Orlândia", "14620-000", "(16) 3826-1150", "Conceição Ribeiro", true},
    {"Atacadão Mogiana Comércio Ltda", "Atacadão Mogiana", "Av. Marechal Deodoro, 2200", "Vila Carvalho",
     "Mococa", "13730-000", "(19) 3656-4400", "Raul Figueirêdo", true},
    {"Sacolão Vitória Régia Ltda", "Vitória Régia", "Rua Rui Barbosa, 65", "Centro", "Pitangueiras",
     "14750-000", "(16) 3952-7731", "Régia Campos", true},
    {"José Antônio da Conceição", "Mercadinho do Zé", "Rua Pará, 233", "Vila Tibério", "Ribeirão Preto",
     "14050-100", "(16) 99114-2035", "José Antônio", false},
    {"Maria Aparecida Simões", "Quitanda da Cida", "Rua Minas Gerais, 1480", "Campos Elíseos",
     "Ribeirão Preto", "14085-010", "(16) 99273-6610", "Maria Aparecida", false},
    {"João Batista Guimarães", "Bar do João", "Rua Tamandaré, 12", "Ipiranga", "Ribeirão Preto", "14060-120",
     "(16) 99160-0087", "João Batista", false},
    {"Ana Cláudia Magalhães", "Doces da Ana", "Rua Lafaiete, 901", "Centro", "Franca", "14400-200",
     "(16) 99315-4422", "Ana Cláudia", false},
    {"Sebastião Lúcio Pereira", "Armazém do Lúcio", "Estrada Municipal, s/n", "Zona Rural", "Cajuru",
     "14240-000", "(16) 99202-5518", "Sebastião", false},
    {"Márcia Regina Falcão", "Salgados da Márcia", "Rua Itália, 377", "Jardim Paulista", "Ribeirão Preto",
     "14090-160", "(16) 99188-7345", "Márcia", false},
    {"Antônio Carlos Brandão", "Empório Brandão", "Av. Independência, 3090", "Alto da Boa Vista",
     "Ribeirão Preto", "14025-230", "(16) 99347-2290", "Antônio Carlos", false},
    {"Luís Fernando Assunção", "Lanches do Luís", "Rua Marcondes Salgado, 1203", "Centro", "Ribeirão Preto",
     "14010-150", "(16) 99127-9903", "Luís Fernando", false},
    {"Francisca das Chagas Araújo", "Bazar Chaguinha", "Rua Goiás, 645", "Campos Elíseos", "Ribeirão Preto",
     "14085-230", "(16) 99260-1186", "Francisca", false},
    {"Paulo Sérgio Câmara", "Mercearia Câmara", "Rua Voluntários da Pátria, 88", "Centro", "Sertãozinho",
     "14160-050", "(16) 99402-3371", "Paulo Sérgio", false},
    {"Raimunda Nonata Gonçalves", "Tapiocaria Nonata", "Rua São Sebastião, 1500", "Centro", "Ribeirão Preto",
     "14015-040", "(16) 99155-6820", "Raimunda", false},
    {"Benedito Aurélio Estêvão", "Sítio São Benedito", "Estrada do Pântano, km 4", "Zona Rural",
     "Altinópolis", "14350-000", "(16) 99389-0412", "Benedito", false},
};

// One product, which fillMasters() turns into three rows: one in Produtos and two in Precos.
struct ProdutoDemo {
    const char* codigo;
    const char* nome;
    const char* unidade;
    // grupo and fornecedor are plain codes copied into the rows; no group or supplier records are
    // inserted here to go with them.
    const char* grupo;
    const char* fornecedor;
    double preco;
    // Weights of one unit in kilograms, so a 500 g packet has a net weight of 0.50. fillOrders()
    // multiplies them by the quantity.
    double pesoBruto;
    double pesoLiquido;
};

// A device sends a product code in the whole width of its field (20
// characters, blanks after it), and the back office must hold it the same
// way for the posting to find the product.
QString productCode(const ProdutoDemo& p) {
    // leftJustified() only pads here: "1001" becomes "1001" plus 16 blanks, while a code longer
    // than 20 characters would keep its full length.
    return QString::fromUtf8(p.codigo).leftJustified(20, QLatin1Char(' '));
}

// The sales files pick products by position, not by code: 0 is 1001 and 19 is 1020. Reordering the
// rows changes what those orders sell. Appending one leaves the files alone but changes the
// generated back-office orders, because fillOrders() draws within the table's size.
const ProdutoDemo kProdutos[] = {
    {"1001", "Arroz Tipo 1 Camil 5 kg", "FD", "000001", "000010", 24.90, 5.10, 5.00},
    {"1002", "Feijão Carioca Kicaldo 1 kg", "UN", "000001", "000011", 8.49, 1.02, 1.00},
    {"1003", "Açúcar Cristal União 5 kg", "FD", "000001", "000012", 21.90, 5.05, 5.00},
    {"1004", "Café Torrado e Moído Pilão 500 g", "UN", "000002", "000013", 17.90, 0.53, 0.50},
    {"1005", "Óleo de Soja Liza 900 ml", "UN", "000001", "000014", 7.49, 0.95, 0.90},
    {"1006", "Macarrão Espaguete Renata 500 g", "UN", "000001", "000015", 4.29, 0.52, 0.50},
    {"1007", "Farinha de Trigo Dona Benta 1 kg", "UN", "000001", "000016", 5.79, 1.02, 1.00},
    {"1008", "Leite Condensado Moça 395 g", "UN", "000003", "000017", 6.99, 0.42, 0.395},
    {"1009", "Sal Refinado Cisne 1 kg", "UN", "000001", "000018", 2.49, 1.01, 1.00},
    {"1010", "Achocolatado Nescau 400 g", "UN", "000003", "000017", 8.90, 0.43, 0.40},
    {"1011", "Biscoito Maizena Piraquê 200 g", "UN", "000003", "000019", 3.79, 0.22, 0.20},
    {"1012", "Molho de Tomate Pomarola 340 g", "UN", "000001", "000020", 2.99, 0.36, 0.34},
    {"1013", "Sabão em Pó Omo 1,6 kg", "CX", "000004", "000021", 24.90, 1.65, 1.60},
    {"1014", "Detergente Ypê Neutro 500 ml", "UN", "000004", "000022", 2.39, 0.53, 0.50},
    {"1015", "Papel Higiênico Neve Folha Dupla 12 rolos", "PC", "000004", "000023", 21.90, 1.30, 1.20},
    {"1016", "Refrigerante Guaraná Antarctica 2 l", "UN", "000005", "000024", 8.49, 2.10, 2.00},
    {"1017", "Água Mineral Crystal 500 ml fardo 12", "FD", "000005", "000025", 14.90, 6.30, 6.00},
    {"1018", "Cerveja Brahma Lata 350 ml fardo 12", "FD", "000005", "000024", 39.90, 4.60, 4.20},
    {"1019", "Goiabada Cascão Predilecta 300 g", "UN", "000003", "000026", 5.49, 0.32, 0.30},
    {"1020", "Requeijão Cremoso Catupiry 200 g", "UN", "000006", "000027", 11.90, 0.24, 0.20},
};

struct VendedorDemo {
    const char* codigo;
    const char* nome;
    const char* cidade;
    double comissao;
};

// clientRow() uses n % 5 and fillOrders() draws next(5) on this table, both with the count written
// out. A sixth seller would never be assigned to a client or order until those numbers change, and
// with fewer than five the index would run past the end. The codes returned by repsWithFiles() are
// among these.
const VendedorDemo kVendedores[] = {
    {"000001", "Carlos Eduardo Magalhães", "Ribeirão Preto", 3.0},
    {"000007", "João Vítor Nogueira", "Franca", 3.5},
    {"000045", "Luís Otávio Brandão", "Sertãozinho", 3.0},
    {"000123", "Márcia Gonçalves Araújo", "Ribeirão Preto", 4.0},
    {"000210", "Sônia Maria Estêvão", "Batatais", 2.5},
};

struct FormaDemo {
    const char* codigo;
    const char* nome;
};

// Addressed by position, with the count of five written out in fillOrders(). The sales files pass
// a position as well: 3 there means "000004", 30/60 Dias.
const FormaDemo kFormas[] = {
    {"000001", "À Vista"},    {"000002", "7 Dias"},        {"000003", "28 Dias"},
    {"000004", "30/60 Dias"}, {"000005", "30/60/90 Dias"},
};

// The code stored in Tipos is the position plus one, but orders and sales files carry the text
// itself. Position 1, Boleto Bancário, is the type that fillOrders() gives to its orders, so the
// order of the entries matters.
const char* const kTiposPagto[] = {"Dinheiro", "Boleto Bancário", "Cheque Pré-datado", "Cartão de Crédito",
                                   "Pix"};

// Shared by the first company's DESCRICAO, the EMPRESA of the back-office items and the company
// named in the sales files, so the three texts stay identical.
const char* const kEmpresaMatriz = "Distribuidora São Luís Ltda - Matriz";

// Repeatable variety: the demo is the same on every machine.
class Sequence {
public:
    // Returns a number from 0 to n - 1; n must be positive, as it is the divisor. The state is
    // unsigned, so the multiplication wraps at 32 bits by definition and gives the same series
    // everywhere. The low 8 bits are dropped because in a generator of this kind they repeat after
    // short cycles.
    int next(int n) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<quint32>(n));
    }

private:
    // The fixed start makes runs repeatable. Each call advances this one state, so adding,
    // removing or moving a call in fillOrders() changes the values drawn after it.
    quint32 state_ = 20261215u;
};

// Rounds an amount to cents, halves away from zero: 8.49 * 0.72 = 6.1128 gives 6.11. The result is
// still a double, so sums of rounded amounts are rounded again before they are stored.
double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Pads to at least six digits, so 31 gives "000031"; a number with more digits is not cut.
QString code6(int n) {
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Builds a number with the usual CNPJ punctuation from the client's number alone, so the same
// client gets the same one on each call: 5 gives "15.285.365/0001-85". The remainders keep the
// first group between 10 and 98 and the next two between 100 and 998, so the width is constant.
// The last pair is also simple arithmetic on n, not a check-digit calculation.
QString cnpj(int n) {
    return QStringLiteral("%1.%2.%3/0001-%4")
        .arg(10 + n % 89, 2, 10, QLatin1Char('0'))
        .arg(100 + (n * 37) % 899, 3, 10, QLatin1Char('0'))
        .arg(100 + (n * 53) % 899, 3, 10, QLatin1Char('0'))
        .arg((n * 17) % 100, 2, 10, QLatin1Char('0'));
}

// The same scheme with CPF punctuation: client 19, the first natural person in the table, gets
// "879.474.651-47".
QString cpf(int n) {
    return QStringLiteral("%1.%2.%3-%4")
        .arg(100 + (n * 41) % 899, 3, 10, QLatin1Char('0'))
        .arg(100 + (n * 67) % 899, 3, 10, QLatin1Char('0'))
        .arg(100 + (n * 29) % 899, 3, 10, QLatin1Char('0'))
        .arg((n * 13) % 100, 2, 10, QLatin1Char('0'));
}

// Form D splits an accented letter into its base letter and a combining mark, and the filter below
// then drops the mark, so "Pão" becomes "pao". Without the decomposition the whole letter would be
// lost.
QString emailOf(const QString& fantasia) {
    QString s = fantasia.normalized(QString::NormalizationForm_D).toLower();
    QString out;
    // Blanks, "&" and apostrophes go too, which leaves only ASCII letters and digits. The result
    // is cut to 24 characters.
    for (const QChar c : s)
        if (c.isLetterOrNumber() && c.unicode() < 0x80) out += c;
    return QStringLiteral("contato@%1.com.br").arg(out.left(24));
}

// index counts from 0 and must lie inside kClientes, which is not checked here; the code and the
// derived numbers use index + 1. Index 4 is therefore client 000005. The row depends on nothing
// but the index, so callers can rebuild it instead of reading it from a database.
QVariantMap clientRow(int index) {
    const ClienteDemo& c = kClientes[index];
    const int n = index + 1;
    // Seller and price table are spread by remainder: client 000001 gets the seller at position 1,
    // 000007, and client 000005 gets position 0, 000001. Every third client is on price table 02.
    QVariantMap row{{QStringLiteral("CODIGO"), code6(n)},
                    {QStringLiteral("NOME"), QString::fromUtf8(c.nome)},
                    {QStringLiteral("FANTASIA"), QString::fromUtf8(c.fantasia)},
                    {QStringLiteral("ENDERECO"), QString::fromUtf8(c.endereco)},
                    {QStringLiteral("BAIRRO"), QString::fromUtf8(c.bairro)},
                    {QStringLiteral("CIDADE"), QString::fromUtf8(c.cidade)},
                    {QStringLiteral("UF"), QStringLiteral("SP")},
                    {QStringLiteral("CEP"), QString::fromUtf8(c.cep)},
                    {QStringLiteral("FONE"), QString::fromUtf8(c.fone)},
                    {QStringLiteral("CONTATO"), QString::fromUtf8(c.contato)},
                    {QStringLiteral("PRACA"), QStringLiteral("000001")},
                    {QStringLiteral("TIPO_ATIV"), QStringLiteral("000001")},
                    {QStringLiteral("VENDEDOR"), QString::fromUtf8(kVendedores[n % 5].codigo)},
                    {QStringLiteral("EMAIL"), emailOf(QString::fromUtf8(c.fantasia))},
                    {QStringLiteral("ICM_IPI"), false},
                    {QStringLiteral("OBS_GERAL"), QString()},
                    {QStringLiteral("ATIVO"), QStringLiteral("A")},
                    {QStringLiteral("TABELA"), n % 3 == 0 ? QStringLiteral("02") : QStringLiteral("01")}};
    // Only one set of identity columns is put in the map; the other set's keys are absent, not
    // empty. Reading a missing key with value() and toString() gives an empty string.
    if (c.juridica) {
        row.insert(QStringLiteral("CGC"), cnpj(n));
        row.insert(QStringLiteral("INSCRICAO"),
                   QStringLiteral("%1.%2.%3").arg(580 + n).arg(100 + n * 7).arg(110 + n));
    } else {
        row.insert(QStringLiteral("CPF"), cpf(n));
        row.insert(QStringLiteral("CI"),
                   QStringLiteral("%1.%2-%3").arg(20 + n).arg(310 + n * 11).arg(n % 10));
        // A natural person's only number serves both as FONE and as CELULAR.
        row.insert(QStringLiteral("CELULAR"), QString::fromUtf8(c.fone));
    }
    return row;
}

}  // namespace

// databases_ is built from folder_ and not from the parameter, which has been moved from by then.
// This relies on folder_ being declared before databases_ in the class, since members are
// initialised in declaration order whatever the order written here.
DemoData::DemoData(QString folder, const QMap<QString, QString>& locations)
    : folder_(std::move(folder)), databases_(std::make_unique<DatabaseRegistry>(locations, folder_)) {}

// Defined here because unique_ptr needs the complete DatabaseRegistry type to delete it.
DemoData::~DemoData() = default;

QString DemoData::ftpRoot(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("ftp"));
}

// The two parts are concatenated because QDir::filePath() returns an absolute argument unchanged,
// which would lead out of the FTP root if the default directory starts with a slash. Concatenation
// adds no separator of its own. cleanPath() then tidies doubled slashes.
QString DemoData::remoteDirectory(const QString& folder) {
    return QDir::cleanPath(ftpRoot(folder) + ConnectionSettings::kDiretorioPadrao);
}

// Must name the same sellers as the VENDAS files saved by writeSalesFiles(); a new seller there
// needs an entry here.
QStringList DemoData::repsWithFiles() {
    return {QStringLiteral("000123"), QStringLiteral("000007")};
}

// database is a registry name such as "PEDIDOS" or, for a company, its folder relative to the
// installation. The connection is looked up for each row under the same name the caller used to
// open its transaction.
void DemoData::insert(const QString& database, const TableDecl& table, const QVariantMap& row) {
    demorows::insert(databases_->connection(database), table, row);
}

// The emptiness check comes before the first write. Each status text is sent before its step, so
// the last one seen tells which step was running when an error was thrown. The order range and the
// company folder in the texts are written by hand and must follow fillOrders() and
// fillCompanies().
void DemoData::fill(const StatusFn& status) {
    demorows::requireEmpty(databases_->connection(QStringLiteral("RETAGUARDA")), folder_);
    status(QStringLiteral("Gravando clientes, produtos, vendedores e formas de pagamento de exemplo"));
    fillMasters();
    status(QStringLiteral("Criando as empresas de exemplo em %1")
               .arg(QDir(folder_).filePath(QStringLiteral("dados/empresas"))));
    fillCompanies();
    status(QStringLiteral("Gravando os pedidos da retaguarda (000001 a 000041)"));
    fillOrders();
    status(QStringLiteral("Gravando arquivos de vendas de exemplo em %1").arg(remoteDirectory(folder_)));
    writeSalesFiles();
}

void DemoData::fillMasters() {
    const QString retaguarda = QStringLiteral("RETAGUARDA");
    // One transaction spans all the master tables and is committed after the last insert.
    Transaction t(databases_->connection(retaguarda));
    for (int i = 0; i < int(std::size(kClientes)); ++i) insert(retaguarda, decl::Clientes(), clientRow(i));

    for (const ProdutoDemo& p : kProdutos) {
        // CODIGO and PRODUTO hold the code padded to 20 characters, while Precos below takes it
        // unpadded. Cost is 72 % of the list price and PRECO_VEND2 is 95 %: product 1002 at 8.49
        // gets 6.11 and 8.07.
        insert(retaguarda, decl::Produtos(),
               {{QStringLiteral("CODIGO"), productCode(p)},
                {QStringLiteral("GRUPO"), QString::fromUtf8(p.grupo)},
                {QStringLiteral("FORNECEDOR"), QString::fromUtf8(p.fornecedor)},
                {QStringLiteral("NOME"), QString::fromUtf8(p.nome)},
                {QStringLiteral("UNIDADE"), QString::fromUtf8(p.unidade)},
                {QStringLiteral("SALDO_ATU"), 120.0},
                {QStringLiteral("EST_MINIMO"), 24.0},
                {QStringLiteral("PRECO_CUST"), round2(p.preco * 0.72)},
                {QStringLiteral("PRECO_VEND"), p.preco},
                {QStringLiteral("PRECO_VEND2"), round2(p.preco * 0.95)},
                {QStringLiteral("PERC_COMIS"), 3.0},
                {QStringLiteral("PESO_BRUTO"), p.pesoBruto},
                {QStringLiteral("PESO_LIQUI"), p.pesoLiquido},
                {QStringLiteral("PRODUTO"), productCode(p)},
                {QStringLiteral("ATIVO"), QStringLiteral("S")}});
        // Price table 01 is the list price, 02 the wholesale one.
        insert(retaguarda, decl::Precos(),
               {{QStringLiteral("CODIGO"), QStringLiteral("01")},
                {QStringLiteral("COD_PRODUTO"), QString::fromUtf8(p.codigo)},  // the price table holds 15
                {QStringLiteral("VALOR_UNI"), p.preco},
                {QStringLiteral("PERC_COMIS"), 3.0},
                {QStringLiteral("NOME_PROD"), QString::fromUtf8(p.nome)},
                {QStringLiteral("GRUPO_PROD"), QString::fromUtf8(p.grupo)},
                {QStringLiteral("FORNE_PROD"), QString::fromUtf8(p.fornecedor)}});
        // The 0.95 here has to match PRECO_VEND2 above and the unit price in fillOrders();
        // otherwise orders on table 02 would show prices that the table does not contain.
        insert(retaguarda, decl::Precos(),
               {{QStringLiteral("CODIGO"), QStringLiteral("02")},
                {QStringLiteral("COD_PRODUTO"), QString::fromUtf8(p.codigo)},
                {QStringLiteral("VALOR_UNI"), round2(p.preco * 0.95)},
                {QStringLiteral("PERC_COMIS"), 2.5},
                {QStringLiteral("NOME_PROD"), QString::fromUtf8(p.nome)},
                {QStringLiteral("GRUPO_PROD"), QString::fromUtf8(p.grupo)},
                {QStringLiteral("FORNE_PROD"), QString::fromUtf8(p.fornecedor)}});
    }

    for (const VendedorDemo& v : kVendedores)
        insert(retaguarda, decl::Vendedores(),
               {{QStringLiteral("CODIGO"), QString::fromUtf8(v.codigo)},
                {QStringLiteral("NOME"), QString::fromUtf8(v.nome)},
                {QStringLiteral("CIDADE"), QString::fromUtf8(v.cidade)},
                {QStringLiteral("UF"), QStringLiteral("SP")},
                {QStringLiteral("COMISSAO"), v.comissao}});

    for (const FormaDemo& f : kFormas)
        insert(retaguarda, decl::Formas(),
               {{QStringLiteral("CODIGO"), QString::fromUtf8(f.codigo)},
                {QStringLiteral("NOME"), QString::fromUtf8(f.nome)},
                {QStringLiteral("ARREDOND"), QStringLiteral("Centavos")},
                {QStringLiteral("ARRED_SN"), false},
                {QStringLiteral("INDICE_R"), 1.0},
                {QStringLiteral("INDICE_M"), 1.0}});

    // Codigo is passed as a double, counting from 1. Baixa is "Sim" for positions 0, 3 and 4
    // (cash, card and Pix) and "Não" for the bank slip and the post-dated cheque.
    for (int i = 0; i < int(std::size(kTiposPagto)); ++i)
        insert(retaguarda, decl::Tipos(),
               {{QStringLiteral("Codigo"), double(i + 1)},
                {QStringLiteral("Tipo"), QString::fromUtf8(kTiposPagto[i])},
                {QStringLiteral("Baixa"), i == 0 || i >= 3 ? QStringLiteral("Sim") : QStringLiteral("Não")}});

    insert(retaguarda, decl::ParametrosSist(),
           {{QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Distribuidora São Luís Ltda")},
            {QStringLiteral("ENDERECO"), QStringLiteral("Av. Caramuru, 1850")},
            {QStringLiteral("BAIRRO"), QStringLiteral("Jardim Sumaré")},
            {QStringLiteral("CIDADE"), QStringLiteral("Ribeirão Preto")},
            {QStringLiteral("UF"), QStringLiteral("SP")},
            {QStringLiteral("CEP"), QStringLiteral("14025-000")},
            {QStringLiteral("CGC"), QStringLiteral("12.345.678/0001-95")},
            {QStringLiteral("INSCRICAO"), QStringLiteral("582.123.456.110")},
            {QStringLiteral("FONE"), QStringLiteral("(16) 3621-4400")},
            {QStringLiteral("SERIE1"), QStringLiteral("1")},
            {QStringLiteral("PROX_S1"), 1541},
            {QStringLiteral("QT_ITENSNF"), 30},
            {QStringLiteral("ESTQ_NEGAT"), QStringLiteral("Não")},
            {QStringLiteral("MENS_PROM"), QStringLiteral("Obrigado pela preferência!")},
            {QStringLiteral("CX_VENDAS"), true},
            {QStringLiteral("JURODIA"), 0.33}});
    t.commit();
}

void DemoData::fillCompanies() {
    struct Empresa {
        const char* descricao;
        const char* pasta;
        const char* cnpj;
        const char* codigo;
        const char* recebe;
        // Read as a count from the start of kClientes, so it must not exceed that table's size.
        int clientes;  // how many of the demo clients the company already has
    };
    // The three companies differ on purpose: the first has all 30 clients, the second lacks the
    // last ten, and the third has only the first eight and is marked "N" in RECEBE.
    const Empresa empresas[] = {
        {kEmpresaMatriz, "empresa1", "12.345.678/0001-95", "001", "S", int(std::size(kClientes))},
        {"Distribuidora São Luís - Filial Franca", "empresa2", "12.345.678/0002-76", "002", "S", 20},
        {"Comercial Irmãos Araújo Ltda", "empresa3", "98.765.432/0001-10", "003", "N", 8},
    };
    const QString seletor = QStringLiteral("SELETOR");
    // The selector's transaction stays open while the company databases are built and is committed
    // after the third one. A company's row is inserted only after its own clients have been
    // committed.
    Transaction t(databases_->connection(seletor));
    for (const Empresa& e : empresas) {
        // Stored relative to the settings file's folder, as the [Bancos] locations are: a copied
        // installation then writes into its own companies, never into the original's.
        const QString dir = QStringLiteral("dados/empresas/") + QString::fromLatin1(e.pasta);
        // Creation gets an absolute path, so it does not depend on the process's current folder.
        // It has to precede the inserts below, which need the tables to exist.
        installation::createCompanyDatabase(QDir(folder_).absoluteFilePath(dir));
        {
            // The relative folder doubles as the database name for the registry, which was given
            // folder_ at construction.
            Transaction tc(databases_->connection(dir));
            for (int i = 0; i < e.clientes; ++i) {
                QVariantMap row = clientRow(i);
                // The lambda runs at once and only trims the row before it is passed on. Of the
                // columns missing in the company table, clientRow() sets just TABELA, so a column
                // added there may have to be removed here as well.
                insert(dir, decl::WwtblClientes(), [&row] {
                    // The company tables have no TABELA, TROCA or VENDA.
                    row.remove(QStringLiteral("TABELA"));
                    return row;
                }());
            }
            tc.commit();
        }
        // DIRETORIO1 receives the same relative text that opened the database above. ALIAS1 is
        // built from the code, "EMPRESA001" for the first company, and MESTRE is "S" for code 001
        // alone.
        insert(seletor, decl::DadosSeletor(),
               {{QStringLiteral("DESCRICAO"), QString::fromUtf8(e.descricao)},
                {QStringLiteral("ALIAS1"), QStringLiteral("EMPRESA") + QString::fromLatin1(e.codigo)},
                {QStringLiteral("DIRETORIO1"), dir},
                {QStringLiteral("NETDIR"), QStringLiteral("N")},
                {QStringLiteral("CNPJ"), QString::fromLatin1(e.cnpj)},
                {QStringLiteral("CODIGO_EMPRESA"), QString::fromLatin1(e.codigo)},
                {QStringLiteral("MESTRE"),
                 QString::fromLatin1(e.codigo) == u"001" ? QStringLiteral("S") : QStringLiteral("N")},
                {QStringLiteral("RECEBE"), QString::fromLatin1(e.recebe)}});
    }
    t.commit();
}

void DemoData::fillOrders() {
    const QString pedidos = QStringLiteral("PEDIDOS");
    Transaction t(databases_->connection(pedidos));
    Sequence seq;
    const QDate today = QDate::currentDate();
    // The items are inserted before their order because the header needs their total. The draws
    // run in a fixed sequence: client, price table, item count, then product, quantity and
    // discount for each item, and finally seller and payment form.
    for (int n = 1; n <= 41; ++n) {
        // Position in kClientes, counting from 0; the code written to CLIENTE is this plus one.
        const int c = seq.next(int(std::size(kClientes)));
        const ClienteDemo& cliente = kClientes[c];
        const QString codigo = code6(n);
        // Drawn for the whole order, with one chance in three of table 02. It is independent of
        // the client's own TABELA.
        const QString tabela = seq.next(3) == 0 ? QStringLiteral("02") : QStringLiteral("01");
        const int itens = 1 + seq.next(5);
        double total = 0;
        for (int i = 1; i <= itens; ++i) {
            // Nothing prevents the same product from being drawn twice in an order; SEQ tells the
            // two items apart.
            const ProdutoDemo& p = kProdutos[seq.next(int(std::size(kProdutos)))];
            const double quantidade = 1 + seq.next(24);
            const double unitario = tabela == u"02" ? round2(p.preco * 0.95) : p.preco;
            // Each amount is rounded before the next is derived from it, so gross less discount
            // equals the item's total to the cent. Ten units at 24.90 with 5 % off give 249.00,
            // 12.45 and 236.55. One item in four, on average, gets the discount.
            const double bruto = round2(quantidade * unitario);
            const double perc = seq.next(4) == 0 ? 5.0 : 0.0;
            const double desconto = round2(bruto * perc / 100.0);
            const double valor = round2(bruto - desconto);
            total += valor;
            insert(pedidos, decl::ItensSist(),
                   {{QStringLiteral("PEDIDO"), codigo},
                    {QStringLiteral("COD_PRODUTO"), productCode(p)},
                    {QStringLiteral("SEQ"), double(i)},
                    {QStringLiteral("DESCRICAO"), QString::fromUtf8(p.nome)},
                    {QStringLiteral("QUANTIDADE"), quantidade},
                    {QStringLiteral("VL_UNITARIO"), unitario},
                    {QStringLiteral("PERC_DESC"), perc},
                    {QStringLiteral("VL_DESC"), desconto},
                    {QStringLiteral("VL_TOTAL"), valor},
                    {QStringLiteral("TBL_PRECO"), tabela},
                    {QStringLiteral("VL_PRODS"), valor},
                    {QStringLiteral("PESO_LIQ"), quantidade * p.pesoLiquido},
                    {QStringLiteral("PESO_BRU"), quantidade * p.pesoBruto},
                    {QStringLiteral("EMPRESA"), QString::fromUtf8(kEmpresaMatriz)}});
        }
        // Integer division makes the dates advance by two days and one day in turn: order 1 falls
        // 61 days back, order 2 59, order 3 58 and order 41 yesterday. No order is dated today or
        // later.
        const QDate data = today.addDays(-62 + (n * 3) / 2);
        // Seller and payment form are drawn inside this braced list, which C++ evaluates from left
        // to right, so the two fields cannot be swapped without changing the data. Orders 36 to
        // 41, the most recent, are the ones with GERADO "Não". Client names are cut to 40
        // characters after decoding, so an accented letter is not split in its bytes.
        insert(pedidos, decl::PedidosSist(),
               {{QStringLiteral("CARGA"), 0.0},
                {QStringLiteral("CODIGO"), codigo},
                {QStringLiteral("TIPO"), QStringLiteral("Pedido")},
                {QStringLiteral("DATA"), data},
                {QStringLiteral("CLIENTE"), code6(c + 1)},
                {QStringLiteral("NOM_CLI"),
                 QString::fromUtf8(cliente.nome).left(40)},  // the back office cuts it too
                {QStringLiteral("ENDERECO"), QString::fromUtf8(cliente.endereco)},
                {QStringLiteral("CIDADE"), QString::fromUtf8(cliente.cidade)},
                {QStringLiteral("UF"), QStringLiteral("SP")},
                {QStringLiteral("CEP"), QString::fromUtf8(cliente.cep)},
                {QStringLiteral("TELEFONE"), QString::fromUtf8(cliente.fone)},
                {QStringLiteral("VENDEDOR"), QString::fromUtf8(kVendedores[seq.next(5)].codigo)},
                {QStringLiteral("FORM_PAGTO"), QString::fromUtf8(kFormas[seq.next(5)].codigo)},
                {QStringLiteral("GERADO"), n <= 35 ? QStringLiteral("Sim") : QStringLiteral("Não")},
                {QStringLiteral("VLR_TOTAL"), round2(total)},
                {QStringLiteral("TPAGTO"), QString::fromUtf8(kTiposPagto[1])},
                {QStringLiteral("OBS"), n % 7 == 0 ? QStringLiteral("Entregar pela manhã") : QString()}});
    }
    t.commit();
}

void DemoData::writeSalesFiles() {
    const QString remote = remoteDirectory(folder_);
    // mkpath() also succeeds when the folder already exists, so only a real failure throws.
    if (!QDir().mkpath(remote)) throw Error(QStringLiteral("Não foi possível criar a pasta %1").arg(remote));
    const QDate today = QDate::currentDate();

    // One order: header, items and remarks, with the total the device computes.
    struct Linha {
        // Position in kProdutos, counting from 0, so 4 means product 1005.
        int produto;
        double quantidade;
        double desconto;  // percentage
    };
    // Prices come from table 01 throughout. forma and tipo are positions in kFormas and
    // kTiposPagto. The items are collected first because the header, which is added before them,
    // carries their total. For order 000501 the items come to 249.00, 203.76, 85.39 (89.88 less
    // 4.49) and 50.94, so the header says 589.09.
    auto addOrder = [&](SalesFileWriter& w, const QString& numero, int ordem, const QString& cliente,
                        const QString& nomeCliente, int forma, int tipo, const QString& hora,
                        const QVector<Linha>& linhas, const QStringList& obs) {
        QVector<SalesFileWriter::Item> items;
        double total = 0;
        int transmissao = 0;
        for (const Linha& l : linhas) {
            const ProdutoDemo& p = kProdutos[l.produto];
            SalesFileWriter::Item it;
            it.numero = numero;
            // Counts the items from 1 and starts again with each order.
            it.transmissao = ++transmissao;
            it.produto = productCode(p);
            it.descricao = QString::fromUtf8(p.nome);
            it.quantidade = l.quantidade;
            it.vlUnitario = p.preco;
            it.percDesc = l.desconto;
            it.vlBruto = round2(l.quantidade * p.preco);
            it.vlDesc = round2(it.vlBruto * l.desconto / 100.0);
            it.vlTotal = round2(it.vlBruto - it.vlDesc);
            it.tabelaPreco = QStringLiteral("01");
            total += it.vlTotal;
            items << it;
        }
        SalesFileWriter::Pedido ped;
        ped.numero = numero;
        ped.data = today;
        ped.hora = hora;
        ped.cliente = cliente;
        ped.nomeCliente = nomeCliente;
        ped.formaPago = QString::fromUtf8(kFormas[forma].codigo);
        ped.vlTotal = round2(total);
        ped.tipoPagto = QString::fromUtf8(kTiposPagto[tipo]);
        ped.cifFob = QStringLiteral("C");
        ped.ordem = ordem;
        ped.empresa = QString::fromUtf8(kEmpresaMatriz);
        w.add(ped);
        for (const auto& it : items) w.add(it);
        // numero ties the remarks to their order. An empty list adds no remarks record, but an
        // empty string inside the list is kept as a blank line.
        if (!obs.isEmpty()) w.add(SalesFileWriter::Observacao{numero, obs});
    };
    // Takes the client's code as a number from 1 to 30. Clients registered by the files themselves
    // are not in kClientes, so their names are written out in the calls.
    auto clientName = [](int code) { return QString::fromUtf8(kClientes[code - 1].nome); };
    // An existing file of the same name is replaced. flush() is checked as well because QFile
    // buffers its output, so a full disk may show up only there and not in write().
    auto save = [&remote](const QString& name, const SalesFileWriter& w) {
        QFile f(QDir(remote).filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(w.bytes()) < 0 || !f.flush())
            throw Error(QStringLiteral("Não foi possível gravar %1").arg(f.fileName()));
    };

    // Rep 000123: two files. The first registers a new client and updates an
    // existing one; the second sells to the new client and registers a person.
    {
        SalesFileWriter w;
        addOrder(w, QStringLiteral("000501"), 1, QStringLiteral("000001"), clientName(1), 3, 1,
                 QStringLiteral("08:12"), {{0, 10, 0}, {1, 24, 0}, {4, 12, 5}, {15, 6, 0}},
                 {QStringLiteral("Entregar até sexta-feira, pela manhã."),
                  QStringLiteral("Conferir a validade do café."), QString(),
                  QStringLiteral("Descarga pela Rua São José.")});
        addOrder(w, QStringLiteral("000502"), 2, QStringLiteral("000009"), clientName(9), 1, 1,
                 QStringLiteral("09:40"), {{2, 5, 0}, {6, 20, 0}, {8, 30, 2.5}}, {});
        addOrder(w, QStringLiteral("000503"), 3, QStringLiteral("000024"), clientName(24), 0, 0,
                 QStringLiteral("11:05"), {{7, 12, 0}, {18, 18, 0}, {19, 10, 0}},
                 {QStringLiteral("Pagamento na entrega, em espécie.")});
        // Code 000031 is used again by order 000504 in the second file, where the name is repeated
        // by hand; both places must change together.
        SalesFileWriter::Cliente novo;
        novo.codigo = QStringLiteral("000031");
        novo.nome = QStringLiteral("Mercadinho Nossa Senhora Aparecida Ltda");
        novo.fantasia = QStringLiteral("Mercadinho Aparecida");
        novo.endereco = QStringLiteral("Rua Visconde de Inhaúma, 1288");
        novo.bairro = QStringLiteral("Vila Seixas");
        novo.cidade = QStringLiteral("Ribeirão Preto");
        novo.cep = QStringLiteral("14020-100");
        novo.fone = QStringLiteral("(16) 3625-0931");
        novo.celular = QStringLiteral("(16) 99231-4470");
        novo.email = QStringLiteral("compras@mercadinhoaparecida.com.br");
        novo.documento = QStringLiteral("23.456.789/0001-04");
        novo.inscricao = QStringLiteral("582.654.321.119");
        novo.contato = QStringLiteral("Aparecida Brandão");
        novo.obs = QStringLiteral("Cliente novo: visita às terças.");
        novo.uf = QStringLiteral("SP");
        novo.juridica = true;
        w.add(novo);
        SalesFileWriter::Cliente mudou;
        // Index 4 is client 000005. Address, phone and contact get new values and a remark is
        // added, while the rest is copied so that the update changes nothing else there. The entry
        // must stay a legal entity: for a natural person CGC and INSCRICAO would be missing from
        // the row and come out empty.
        const QVariantMap antigo = clientRow(4);
        mudou.codigo = antigo.value(QStringLiteral("CODIGO")).toString();
        mudou.nome = antigo.value(QStringLiteral("NOME")).toString();
        mudou.fantasia = antigo.value(QStringLiteral("FANTASIA")).toString();
        mudou.endereco = QStringLiteral("Rodovia Anhanguera, km 312,5 - Galpão 3");
        mudou.bairro = antigo.value(QStringLiteral("BAIRRO")).toString();
        mudou.cidade = antigo.value(QStringLiteral("CIDADE")).toString();
        mudou.cep = antigo.value(QStringLiteral("CEP")).toString();
        mudou.fone = QStringLiteral("(16) 3969-0455");
        mudou.email = antigo.value(QStringLiteral("EMAIL")).toString();
        mudou.documento = antigo.value(QStringLiteral("CGC")).toString();
        mudou.inscricao = antigo.value(QStringLiteral("INSCRICAO")).toString();
        mudou.contato = QStringLiteral("Otávio Araújo Júnior");
        mudou.obs = QStringLiteral("Mudou de galpão em março.");
        mudou.uf = QStringLiteral("SP");
        mudou.juridica = true;
        w.add(mudou);
        save(QStringLiteral("VENDAS000123_0001.txt"), w);
    }
    {
        // A new writer starts an empty file, and ordem starts at 1 again, while the order numbers
        // continue from the first file.
        SalesFileWriter w;
        addOrder(w, QStringLiteral("000504"), 1, QStringLiteral("000031"),
                 QStringLiteral("Mercadinho Nossa Senhora Aparecida Ltda"), 2, 1, QStringLiteral("14:20"),
                 {{0, 6, 0}, {2, 6, 0}, {3, 12, 0}, {9, 12, 0}, {13, 24, 0}}, {});
        // This order names client 000032, whose record is added to the same writer only
        // afterwards. Code and name must match that record.
        addOrder(w, QStringLiteral("000505"), 2, QStringLiteral("000032"),
                 QStringLiteral("Cláudio Roberto Assunção"), 0, 4, QStringLiteral("16:45"),
                 {{10, 20, 0}, {11, 15, 0}}, {QStringLiteral("Nota fiscal em nome da pessoa física.")});
        SalesFileWriter::Cliente pessoa;
        pessoa.codigo = QStringLiteral("000032");
        pessoa.nome = QStringLiteral("Cláudio Roberto Assunção");
        pessoa.fantasia = QStringLiteral("Lanchonete do Cláudio");
        pessoa.endereco = QStringLiteral("Rua Prudente de Morais, 455");
        pessoa.bairro = QStringLiteral("Vila Tibério");
        pessoa.cidade = QStringLiteral("Ribeirão Preto");
        pessoa.cep = QStringLiteral("14050-240");
        pessoa.celular = QStringLiteral("(16) 99187-2230");
        // The same field carries a CNPJ for a legal entity and a CPF here, with juridica telling
        // which. This client has only a mobile number; fone is left unset.
        pessoa.documento = QStringLiteral("321.654.987-00");
        pessoa.inscricao = QStringLiteral("32.165.498-7");
        pessoa.contato = QStringLiteral("Cláudio");
        pessoa.uf = QStringLiteral("SP");
        pessoa.juridica = false;
        w.add(pessoa);
        save(QStringLiteral("VENDAS000123_0002.txt"), w);
    }
    // Rep 000007: one file.
    {
        SalesFileWriter w;
        // Discounts apply per item, so one order can mix them: 40 units of product 1001 give
        // 996.00 less 29.88, or 966.12, while the third item is sold at full price.
        addOrder(w, QStringLiteral("000701"), 1, QStringLiteral("000004"), clientName(4), 4, 1,
                 QStringLiteral("10:30"), {{0, 40, 3}, {2, 40, 3}, {4, 60, 0}, {5, 48, 0}, {12, 20, 0}},
                 {QStringLiteral("Entrega em Franca: caminhão da rota 3."),
                  QStringLiteral("Cobrar frete à parte.")});
        addOrder(w, QStringLiteral("000702"), 2, QStringLiteral("000022"), clientName(22), 0, 2,
                 QStringLiteral("15:10"), {{7, 24, 0}, {18, 10, 0}}, {});
        save(QStringLiteral("VENDAS000007_0001.txt"), w);
    }
}

}  // namespace rp
