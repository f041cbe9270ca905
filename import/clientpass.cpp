#include "import/clientpass.h"

#include <optional>

#include "data/databases.h"
#include "data/declarations.h"
#include "data/errors.h"
#include "data/statement.h"
#include "data/tabelas.h"
#include "data/tablewriter.h"
#include "data/transaction.h"
#include "import/recordlayout.h"

namespace rp {

namespace {
const QString kCodigo = QStringLiteral("CODIGO");
}

ClientPass::ClientPass(Tabelas& tabelas, TransactionSet& writes) : t_(tabelas), writes_(writes) {}

const QStringList& ClientPass::copiedColumns() {
    static const QStringList columns = [] {
        QStringList names;
        for (const FieldDecl& f : decl::WwtblClientes().fields)
            if (f.name.compare(kCodigo, Qt::CaseInsensitive) != 0) names << f.name;
        return names;
    }();
    return columns;
}

int ClientPass::apply(const QString& body, const QString& vendedor) {
    Cursor& clientes = t_.Clientes;
    const QString codigo = RecordLayout::take(body, RecordLayout::kKeyPosition, RecordLayout::kKeyLength);
    // Every client of the run in the run's transaction, with the table's
    // write lock: committed with the others before the staging, or undone
    // with them. The look-up is inside it, so no other machine adds the same
    // client meanwhile.
    writes_.join(clientes.connection(), clientes.connection().storedTableName(clientes.decl().tableName()));
    if (clientes.locate(kCodigo, codigo)) {
        clientes.edit();
    } else {
        clientes.append();
        clientes.setText(kCodigo, codigo);
        clientes.setText(QStringLiteral("VENDEDOR"), vendedor);
        clientes.setText(QStringLiteral("PRACA"), QStringLiteral("000001"));
        clientes.setText(QStringLiteral("TIPO_ATIV"), QStringLiteral("000001"));
        clientes.setText(QStringLiteral("ATIVO"), QStringLiteral("Ativo"));  // the column keeps "A"
    }
    // The flag only picks which document pair gets positions 327-366; the
    // other pair keeps what an existing client had.
    const bool company = RecordLayout::isCompany(body);
    for (const LayoutField& f : RecordLayout::cliente()) {
        const QString& column = (company || f.personColumn.isEmpty()) ? f.column : f.personColumn;
        clientes.setText(column, RecordLayout::take(body, f));
    }
    clientes.post();
    return replicate();
}

struct ClientPass::Company {
    QString directory;
    QString name;  // DESCRICAO in the selector
    bool warned = false;
    std::unique_ptr<TableWriter> writer;  // made at its first copy
    QString failed;                       // why it could not be opened
    Connection* connection = nullptr;
    Statement* locate = nullptr;
    QString table;         // the stored table's name, for the write lock
    QVector<int> columns;  // the copied columns' positions
};

ClientPass::~ClientPass() = default;

void ClientPass::readCompanies() {
    companiesRead_ = true;
    Cursor& dados = t_.DadosSeletor;
    dados.setFiltered(false);
    dados.open();
    dados.setFiltered(false);
    dados.setFilter(QStringLiteral("RECEBE='S'"));
    dados.setFiltered(true);
    for (dados.first(); !dados.eof(); dados.next()) {
        auto company = std::make_unique<Company>();
        company->directory = dados.text(QStringLiteral("DIRETORIO1"));
        company->name = dados.text(QStringLiteral("DESCRICAO")).trimmed();
        companies_.push_back(std::move(company));
    }
}

int ClientPass::replicate() {
    int copies = 0;
    try {
        if (!companiesRead_) readCompanies();
        const QString codigo = t_.Clientes.text(kCodigo);
        QStringList texts;  // the client's row as text, read once for every company
        for (const std::unique_ptr<Company>& company : companies_) {
            lastCompany_ = company->directory;
            current_ = company.get();
            if (!company->failed.isEmpty()) throw Error(company->failed);
            if (!company->writer) {
                try {
                    const TableDecl& decl = decl::WwtblClientes();
                    Connection& c = t_.databases().connection(company->directory);
                    company->connection = &c;
                    company->writer = std::make_unique<TableWriter>(c, decl, company->directory);
                    const TableWriter& w = *company->writer;
                    company->locate =
                        &c.cached(QStringLiteral("SELECT %4 FROM %1 WHERE %2 = ?%3 LIMIT 1")
                                      .arg(w.table(), w.column(w.field(kCodigo)), w.orderBy(), w.rowId()));
                    company->table = c.storedTableName(decl.tableName());
                } catch (const std::exception& e) {
                    company->writer.reset();
                    company->failed = QString::fromUtf8(e.what());
                    throw;
                }
            }
            writes_.join(*company->connection, company->table);
            // A copy the company refuses is undone alone: on PostgreSQL a
            // failed statement would end the whole transaction, so each copy,
            // its look-up and its row (sent before the release) are a savepoint.
            Connection& c = *company->connection;
            const bool savepoint = c.isPostgres();
            if (savepoint) c.exec(QStringLiteral("SAVEPOINT rp_copia"));
            try {
                copyInto(*company, codigo, texts);
                if (savepoint) c.exec(QStringLiteral("RELEASE SAVEPOINT rp_copia"));
            } catch (...) {
                if (savepoint) c.exec(QStringLiteral("ROLLBACK TO SAVEPOINT rp_copia"));
                throw;
            }
            ++copies;
        }
    } catch (const std::exception& e) {
        // A company that cannot take the client must not stop the import: the
        // client is already in the back-office table. It is said once per pass.
        if (current_ && !current_->warned) {
            current_->warned = true;
            warnings_ << QStringLiteral(
                             "Aviso: a tabela de clientes da empresa %1 (%2) não pôde ser usada; os "
                             "clientes deste arquivo não foram copiados para ela: %3")
                             .arg(current_->name.isEmpty() ? current_->directory : current_->name,
                                  current_->directory, QString::fromUtf8(e.what()));
        }
    }
    current_ = nullptr;
    return copies;
}

QStringList ClientPass::warnings() const {
    return warnings_;
}

void ClientPass::copyInto(Company& company, const QString& codigo, QStringList& texts) {
    TableWriter& empresa = *company.writer;
    company.locate->bind(0, codigo);
    const QVariant existing = company.locate->scalar();
    if (company.columns.isEmpty()) {
        for (const QString& column : copiedColumns()) company.columns << empresa.field(column);
        // New clients' copies go in bulk: every copied column and the code.
        empresa.openBulk(company.columns + QVector<int>{empresa.field(kCodigo)});
    }
    if (texts.isEmpty())
        for (const QString& column : copiedColumns()) texts << t_.Clientes.text(column);
    for (int i = 0; i < texts.size(); ++i) empresa.setText(company.columns[i], texts[i]);
    try {
        if (existing.isNull()) {
            empresa.setText(empresa.field(kCodigo), codigo);
            empresa.add();
        } else {
            empresa.update(existing.toLongLong());
        }
    } catch (...) {
        empresa.clear();
        throw;
    }
}

void ClientPass::finish() {
    if (lastCompany_.isEmpty()) return;
    Cursor& empresa = t_.wwtbl_clientes;
    try {
        empresa.close();
        empresa.setDatabaseName(lastCompany_);
        empresa.open();
    } catch (const std::exception&) {
    }
}

}  // namespace rp
