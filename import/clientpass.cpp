#include "import/clientpass.h"

#include <algorithm>
#include <optional>

#include "data/backend/databases.h"
#include "data/backend/savepoint.h"
#include "data/backend/transaction.h"
#include "data/base/errors.h"
#include "data/tables/cursor.h"
#include "data/tables/declarations.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/keyedlookup.h"
#include "data/tables/tablewriter.h"
#include "import/recordlayout.h"

namespace rp {

namespace {
const QString kCodigo = QStringLiteral("CODIGO");
int batchRecords = 500;
}  // namespace

void ClientPass::setBatchRecords(int records) {
    batchRecords = std::max(1, records);
}

ClientPass::ClientPass(DatabaseRegistry& databases, TransactionSet& writes)
    : databases_(databases), writes_(writes) {}

const QStringList& ClientPass::copiedColumns() {
    static const QStringList columns = [] {
        QStringList names;
        // CODIGO is the key the copy is looked up by; replicate() sets it itself, and only on a
        // new row.
        for (const FieldDecl& f : decl::WwtblClientes().fields)
            if (f.name.compare(kCodigo, Qt::CaseInsensitive) != 0) names << f.name;
        return names;
    }();
    return columns;
}

void ClientPass::apply(const QString& body, const QString& vendedor, int line) {
    vendedor_ = vendedor;
    batch_.push_back(Record{body, line});
    if (int(batch_.size()) >= batchRecords) writeBatch();
}

void ClientPass::writeBatch() {
    if (batch_.empty()) return;
    const TableDecl& decl = decl::Clientes();
    Connection& c = databases_.connection(decl.database);
    const int lastLine = batch_.back().line;
    if (lineOf_) lineOf_(batch_.front().line);
    // Every client of the run in the run's transaction, with the table's
    // write lock: committed with the others before the staging, or undone
    // with them. The look-ups are inside it, so no other machine adds the
    // same client meanwhile.
    writes_.join(c, c.storedTableName(decl.tableName()));
    if (!known_) {
        // Every column a copy takes: those a record writes are among them.
        known_ = std::make_unique<KeyedLookup>(c, decl, decl.database, kCodigo, copiedColumns());
        known_->readRowIds();
    }
    QStringList codes;
    for (const Record& r : batch_)
        codes << RecordLayout::take(r.body, RecordLayout::kKeyPosition, RecordLayout::kKeyLength);
    known_->forget();
    known_->load(codes);

    // Each client of the batch as the records leave it, one record after
    // another, in memory: its row (declared order), the columns written and
    // the texts each record's copy takes.
    QVector<int> copied;
    for (const QString& column : copiedColumns()) copied << decl.fieldIndex(column);
    struct Client {
        qint64 rowid = -1;  // -1: new
        int line = -1;      // of its last record
        std::vector<QVariant> values;
        std::string written;
    };
    QHash<QString, int> byCode;
    std::vector<Client> clients;
    std::vector<QStringList> texts;
    const auto set = [&](Client& client, const QString& column, const QString& text) {
        const int i = decl.fieldIndex(column);
        client.values[size_t(i)] = fieldcodec::fromText(decl.fields[i], text);
        client.written[size_t(i)] = '1';
    };
    for (int r = 0; r < int(batch_.size()); ++r) {
        const QString& body = batch_[size_t(r)].body;
        const QString& codigo = codes[r];
        auto it = byCode.constFind(codigo);
        if (it == byCode.cend()) {
            Client client;
            client.values.resize(size_t(decl.fields.size()));
            client.written.assign(size_t(decl.fields.size()), '0');
            if (const QVector<QVariant>* row = known_->values(codigo)) {
                client.rowid = known_->rowId(codigo);
                for (int k = 0; k < copied.size(); ++k) client.values[size_t(copied[k])] = row->at(k);
            } else {
                set(client, kCodigo, codigo);
                set(client, QStringLiteral("VENDEDOR"), vendedor_);
                set(client, QStringLiteral("PRACA"), QStringLiteral("000001"));
                set(client, QStringLiteral("TIPO_ATIV"), QStringLiteral("000001"));
                set(client, QStringLiteral("ATIVO"), QStringLiteral("Ativo"));  // the column keeps "A"
            }
            it = byCode.insert(codigo, int(clients.size()));
            clients.push_back(std::move(client));
        }
        Client& client = clients[size_t(*it)];
        client.line = batch_[size_t(r)].line;
        // The flag only picks which document pair gets positions 327-366; the
        // other pair keeps what an existing client had.
        const bool company = RecordLayout::isCompany(body);
        for (const LayoutField& f : RecordLayout::cliente())
            set(client, (company || f.personColumn.isEmpty()) ? f.column : f.personColumn,
                RecordLayout::take(body, f));
        QStringList copy;
        for (const int i : copied) copy << fieldcodec::toText(decl.fields[i], client.values[size_t(i)]);
        texts.push_back(std::move(copy));
    }

    // Each client's row once, as its last record left it: the new ones in
    // bulk, the changed ones by their identity, each through the writer of
    // the columns it writes.
    TableWriter* any = nullptr;
    for (int k = 0; k < int(clients.size()); ++k) {
        const Client& client = clients[size_t(k)];
        const bool isNew = client.rowid < 0;
        if (lineOf_) lineOf_(client.line);
        std::unique_ptr<TableWriter>& w = (isNew ? added_ : changed_)[client.written];
        if (!w) {
            w = std::make_unique<TableWriter>(c, decl, decl.database);
            QVector<int> fields;
            for (int i = 0; i < int(client.written.size()); ++i)
                if (client.written[size_t(i)] == '1') fields << i;
            if (isNew)
                w->openBulk(fields);
            else
                w->openBulkUpdate(fields);
        }
        for (int i = 0; i < int(client.written.size()); ++i)
            if (client.written[size_t(i)] == '1')
                w->setText(i, fieldcodec::toText(decl.fields[i], client.values[size_t(i)]));
        if (isNew)
            w->add();
        else
            w->addUpdate(client.rowid);
        any = w.get();
    }
    // Sent now, so that a refusal is the back office's and fails the run
    // rather than a company copy that follows on the same connection.
    if (lineOf_) lineOf_(lastLine);
    if (any) any->flushBulk();

    for (int r = 0; r < int(batch_.size()); ++r) copies_ += replicate(codes[r], texts[size_t(r)]);
    batch_.clear();
}

struct ClientPass::Company {
    QString directory;
    QString name;  // DESCRICAO in the selector
    bool warned = false;
    std::unique_ptr<TableWriter> writer;  // made at its first copy
    QString failed;                       // why it could not be opened
    Connection* connection = nullptr;
    std::unique_ptr<KeyedLookup> known;  // the company's client of each copy, by its code
    QString table;                       // the stored table's name, for the write lock
    QVector<int> columns;                // the copied columns' positions
};

// Defined here because destroying companies_ needs the complete Company, which the header only
// declares.
ClientPass::~ClientPass() = default;

void ClientPass::readCompanies() {
    companiesRead_ = true;
    // A cursor of the pass's own, read the way the window's would be.
    Cursor dados(decl::DadosSeletor(), databases_);
    dados.open();
    dados.setFilter(QStringLiteral("RECEBE='S'"));
    dados.setFiltered(true);
    selectorOpened_ = true;
    for (dados.first(); !dados.eof(); dados.next()) {
        auto company = std::make_unique<Company>();
        company->directory = dados.text(QStringLiteral("DIRETORIO1"));
        company->name = dados.text(QStringLiteral("DESCRICAO")).trimmed();
        companies_.push_back(std::move(company));
    }
}

int ClientPass::replicate(const QString& codigo, const QStringList& texts) {
    int copies = 0;
    try {
        if (!companiesRead_) readCompanies();
        for (const std::unique_ptr<Company>& company : companies_) {
            lastCompany_ = company->directory;
            current_ = company.get();
            if (!company->failed.isEmpty()) throw Error(company->failed);
            if (!company->writer) {
                try {
                    const TableDecl& decl = decl::WwtblClientes();
                    Connection& c = databases_.connection(company->directory);
                    company->connection = &c;
                    company->writer = std::make_unique<TableWriter>(c, decl, company->directory);
                    company->known = std::make_unique<KeyedLookup>(c, decl, company->directory, kCodigo);
                    company->known->readRowIds();
                    company->table = c.storedTableName(decl.tableName());
                } catch (const std::exception& e) {
                    company->writer.reset();
                    company->known.reset();
                    company->failed = QString::fromUtf8(e.what());
                    throw;
                }
            }
            writes_.join(*company->connection, company->table);
            // A copy the company refuses is undone alone, the others staying:
            // each copy, its look-up and its row (sent before it ends) are one part.
            savepoint::around(*company->connection, [&] { copyInto(*company, codigo, texts); });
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

void ClientPass::copyInto(Company& company, const QString& codigo, const QStringList& texts) {
    TableWriter& empresa = *company.writer;
    company.known->forget();
    company.known->load({codigo});
    const qint64 existing = company.known->rowId(codigo);
    if (company.columns.isEmpty()) {
        for (const QString& column : copiedColumns()) company.columns << empresa.field(column);
        // New clients' copies go in bulk: every copied column and the code.
        empresa.openBulk(company.columns + QVector<int>{empresa.field(kCodigo)});
    }
    for (int i = 0; i < texts.size(); ++i) empresa.setText(company.columns[i], texts[i]);
    try {
        if (existing < 0) {
            empresa.setText(empresa.field(kCodigo), codigo);
            empresa.add();
        } else {
            empresa.update(existing);
        }
    } catch (...) {
        empresa.clear();
        throw;
    }
}

void ClientPass::finish() {
    writeBatch();
    for (auto* writers : {&added_, &changed_})
        for (auto& [columns, writer] : *writers) writer->finishBulk();
}

}  // namespace rp
