#include "import/importrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>

#include "data/backend/databases.h"
#include "data/backend/transaction.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"
#include "data/base/regional.h"
#include "data/base/repcode.h"
#include "data/journals/stagedorigin.h"
#include "data/journals/stagedset.h"
#include "data/journals/stagingtables.h"
#include "data/tables/declarations.h"
#include "data/tables/fieldcodec.h"
#include "data/tables/keyedlookup.h"
#include "data/tables/stagingscratch.h"
#include "data/tables/tablewriter.h"
#include "import/clientpass.h"
#include "import/recordlayout.h"
#include "import/salesfilereader.h"

namespace rp {

namespace {

const QString kNumero = QStringLiteral("NUMERO");
const QString kCodigo = QStringLiteral("CODIGO");
const QString kSeq = QStringLiteral("SEQ");

// Orders whose codes the back office is asked about at once.
constexpr int kBatch = 500;
// About a megabyte of clients' cities known at a time.
constexpr int kKnownClients = 10000;

// A hundred steps a bar is smooth enough, and keeps a window's repaints out of the run's time.
bool due(qint64 done, qint64 total) {
    return done == total || done % std::max<qint64>(1, total / 100) == 0;
}

}  // namespace

ImportRun::ImportRun(DatabaseRegistry& databases, QString workFolder, StatusFn status)
    : databases_(databases), workFolder_(std::move(workFolder)), status_(std::move(status)) {}

ImportRun::~ImportRun() = default;

StagingTables& ImportRun::staging() {
    if (!staging_) staging_ = std::make_unique<StagingTables>(databases_);
    return *staging_;
}

bool ImportRun::run(const QString& code) {
    finishInterruptedRun();
    const QStringList files = selectFiles(code);
    if (files.isEmpty()) {
        if (status_) status_(QStringLiteral("Arquivos do Vendedor Não Encontrados"));
        return false;
    }
    const QVector<Source> sources = inWorkFolder(files);
    stage(sources, code);
    return true;
}

void ImportRun::runFile(const QString& code, const QString& path) {
    finishInterruptedRun();
    const QFileInfo info(path);
    if (!info.isFile()) throw Error(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    const QString folder = info.canonicalPath();
    Origin origin = Origin::Elsewhere;
    if (folder == QFileInfo(workFolder_).canonicalFilePath())
        origin = Origin::WorkFolder;
    else if (folder == QFileInfo(QDir(workFolder_).filePath(kImportedFolder)).canonicalFilePath())
        origin = Origin::Imported;
    stage({Source{info.absoluteFilePath(), info.fileName(), origin}}, code);
}

QVector<ImportRun::Source> ImportRun::inWorkFolder(const QStringList& names) const {
    QVector<Source> sources;
    for (const QString& name : names)
        sources.append({QDir(workFolder_).filePath(name), name, Origin::WorkFolder});
    return sources;
}

bool ImportRun::isSalesFileName(const QString& name, const QString& code) {
    const QString prefix = QStringLiteral("Vendas") + code;
    const QString suffix = QStringLiteral(".txt");
    return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive) &&
           name.endsWith(suffix, Qt::CaseInsensitive);
}

void ImportRun::stage(const QVector<Source>& sources, const QString& code) {
    reports_.clear();
    const QString batch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Without the marker (a work folder that cannot be written) the run still
    // works; only a cut between the commit and the last move is not repaired.
    const bool marked = writeMarker(batch, sources);
    {
        // All of the run's staging or none of it: an error half-way leaves
        // the previous run's orders for review, and every file in place.
        Connection& connection = staging().connection();
        Transaction transaction(connection, Transaction::Mode::Immediate);
        try {
            // Under the staging's write lock: no posting can change what is
            // posted between this look and the emptying.
            guardUnposted();
            staging().emptyOrders();
            importSources(sources, code);
            // The back office first: one transaction cannot hold both, and a
            // failure after this commit leaves clients a second run writes
            // again the same, while the staging and the files stay as they were.
            backOffice_->commit();
            // Whose orders these are, so that they are never posted or
            // printed under another rep's code.
            stagedset::setOwner(connection, code, batch);
            transaction.commit();
        } catch (...) {
            backOffice_.reset();
            if (marked) QFile::remove(markerPath());
            throw;
        }
    }
    archive(sources);
    if (marked) QFile::remove(markerPath());
}

void ImportRun::guardUnposted() {
    discarded_.clear();
    Connection& staging = this->staging().connection();
    const QString owner = stagedset::owner(staging);
    // What the journal knows as posted; an unknown or non-numeric owner
    // could never have posted, and every order of it counts as waiting.
    QHash<qint64, stagedorigin::Posted> posted;
    if (!owner.isEmpty()) {
        std::optional<QString> vendedor;
        try {
            vendedor = repcode::asNumberText(owner);
        } catch (const ConversionError&) {
        }
        if (vendedor)
            posted =
                stagedorigin::posted(staging, databases_.connection(decl::PedidosSist().database), *vendedor);
    }
    QStringList waiting;
    this->staging().forEachOrder([&](qint64 rowid, const QString& numero) {
        if (!posted.contains(rowid)) waiting << numero;
    });
    if (waiting.isEmpty()) return;
    const int n = int(waiting.size());
    const QString whose = owner.isEmpty() ? QString() : QStringLiteral(" do vendedor %1").arg(owner);
    if (!discard_)
        throw UnpostedOrdersError(
            n == 1 ? QStringLiteral("Há 1 pedido%1 ainda não atualizado.").arg(whose)
                   : QStringLiteral("Há %1 pedidos%2 ainda não atualizados.").arg(n).arg(whose),
            owner, n);
    discarded_ << QStringLiteral("Descartados %1 pedidos%2 ainda não atualizados: %3")
                      .arg(n)
                      .arg(whose, waiting.join(QStringLiteral(", ")));
}

QString ImportRun::markerPath() const {
    return QDir(workFolder_).filePath(kMarkerName);
}

bool ImportRun::writeMarker(const QString& batch, const QVector<Source>& sources) const {
    QJsonArray files;
    for (const Source& s : sources)
        files.append(QJsonObject{{QStringLiteral("caminho"), s.path},
                                 {QStringLiteral("nome"), s.name},
                                 {QStringLiteral("origem"), int(s.origin)}});
    QSaveFile marker(markerPath());
    if (!marker.open(QIODevice::WriteOnly)) return false;
    marker.write(
        QJsonDocument(QJsonObject{{QStringLiteral("lote"), batch}, {QStringLiteral("arquivos"), files}})
            .toJson(QJsonDocument::Compact));
    return marker.commit();
}

void ImportRun::finishInterruptedRun() {
    QFile marker(markerPath());
    if (!marker.exists()) return;
    QByteArray bytes;
    if (marker.open(QIODevice::ReadOnly)) bytes = marker.readAll();
    marker.close();
    const QJsonObject run = QJsonDocument::fromJson(bytes).object();
    const QString batch = run.value(QStringLiteral("lote")).toString();
    if (!batch.isEmpty() && batch == stagedset::batch(staging().connection())) {
        QVector<Source> left;
        for (const QJsonValue& v : run.value(QStringLiteral("arquivos")).toArray()) {
            const QJsonObject f = v.toObject();
            const Source s{f.value(QStringLiteral("caminho")).toString(),
                           f.value(QStringLiteral("nome")).toString(),
                           Origin(f.value(QStringLiteral("origem")).toInt())};
            // Moved before the cut: nothing left to do for it.
            if (s.origin == Origin::WorkFolder && !QFileInfo::exists(s.path)) continue;
            left.append(s);
        }
        reports_.clear();
        archive(left);
        reports_.clear();
    }
    QFile::remove(markerPath());
}

QStringList ImportRun::journalLines() const {
    QStringList lines = discarded_;
    for (const FileReport& f : reports_) {
        lines << QStringLiteral("%1: %2, SHA-256 %3; %4, %5, %6, %7 em empresas; %8")
                     .arg(f.name, Regional::count(f.lines, QStringLiteral("linha"), QStringLiteral("linhas")),
                          f.sha256,
                          Regional::count(f.orders, QStringLiteral("pedido"), QStringLiteral("pedidos")),
                          Regional::count(f.items, QStringLiteral("item"), QStringLiteral("itens")),
                          Regional::count(f.clients, QStringLiteral("cliente"), QStringLiteral("clientes")),
                          Regional::count(f.copies, QStringLiteral("cópia"), QStringLiteral("cópias")),
                          f.warning.isEmpty() ? QStringLiteral("guardado em %1").arg(f.destination)
                                              : f.warning);
        // A device that wrote UTF-8 instead of Windows-1252 is worth knowing about.
        if (f.utf8) lines.last() += QStringLiteral("; lido como UTF-8");
        lines << f.warnings;
    }
    return lines;
}

QStringList ImportRun::selectFiles(const QString& code) const {
    // Matched by hand rather than with a name filter, so that a code holding
    // '*', '?' or '[' is taken as the characters it is.
    const QString prefix = QStringLiteral("Vendas") + code;
    const QString suffix = QStringLiteral(".txt");
    QStringList names;
    // A folder that is not there reads as an empty one; say so instead of
    // reporting that the rep has no files, which sends the operator looking
    // for the files rather than for the folder.
    const QFileInfo folder(workFolder_);
    const QString where = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.exists())
        throw Error(
            QStringLiteral("A pasta de trabalho %1 não existe. Crie a pasta ou corrija PASTA em [Geral] "
                           "no arquivo de configuração.")
                .arg(where));
    if (!folder.isDir())
        throw Error(
            QStringLiteral("A pasta de trabalho %1 não é uma pasta. Corrija PASTA em [Geral] no arquivo "
                           "de configuração.")
                .arg(where));
    if (!folder.isReadable() || !folder.isExecutable())
        throw Error(QStringLiteral("A pasta de trabalho %1 não pode ser lida. Dê a este usuário permissão de "
                                   "leitura na pasta.")
                        .arg(where));
    const QDir dir(workFolder_);
    // Every entry, links included, so that a name that fits but is no sales
    // file is said rather than passed over in silence.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive) &&
            name.endsWith(suffix, Qt::CaseInsensitive)) {
            // Regular files only, after following a link: a link to /dev/zero
            // would be read forever, and one to a pipe would block in open.
            if (QFileInfo(dir.filePath(name)).isFile())
                names << name;
            else if (status_)
                status_(QStringLiteral("Ignorado (não é um arquivo comum): ") + name);
        }
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

void ImportRun::GeraTXT(const QStringList& files, const QString& code) {
    const QVector<Source> sources = inWorkFolder(files);
    reports_.clear();
    try {
        importSources(sources, code);
        backOffice_->commit();
    } catch (...) {
        backOffice_.reset();
        throw;
    }
}

void ImportRun::importSources(const QVector<Source>& sources, const QString& code) {
    StagingTables& tables = staging();
    backOffice_ = std::make_unique<TransactionSet>();
    places_ = {};
    const TableDecl& formas = decl::Formas();
    formas_ = std::make_unique<KeyedLookup>(databases_.connection(formas.database), formas, formas.database,
                                            kCodigo, QStringList{QStringLiteral("NOME")});
    const TableDecl& clientes = decl::Clientes();
    clientCities_ =
        std::make_unique<KeyedLookup>(databases_.connection(clientes.database), clientes, clientes.database,
                                      kCodigo, QStringList{QStringLiteral("CIDADE")});
    // The orders staged already (none after the run empties the staging):
    // each number's first row in the staging's order, which a repeated header
    // leaves alone and the remarks go to.
    scratch_ = std::make_unique<StagingScratch>(tables.connection());
    scratch_->addStagedRows(tables.pedidos());
    struct Done {
        ImportRun* run;
        ~Done() {
            run->scratch_.reset();
            // A failed step leaves no half-filled row or open bulk for the next run.
            run->staging_.reset();
        }
    } done{this};
    for (int seq = 0; seq < sources.size(); ++seq) {
        currentLine_ = -1;
        try {
            importFile(sources[seq], seq, code);
        } catch (const Interrupted&) {
            throw;  // stopped by the operator: no file or line is at fault
        } catch (Error& e) {
            // The same error, of the same kind, now knowing where it happened.
            e.setLocation(sources[seq].name, currentLine_ + 1);
            throw;
        } catch (const std::exception& e) {
            Error located(QString::fromUtf8(e.what()));
            located.setLocation(sources[seq].name, currentLine_ + 1);
            throw located;
        }
    }
    currentLine_ = -1;
}

void ImportRun::importFile(const Source& source, int seq, const QString& code) {
    reports_.append(FileReport{});
    FileReport& report = reports_.last();
    report.name = source.name;
    loadLines(source.path);
    for (const qint64 n : std::as_const(typeCounts_)) report.lines += n;
    orderPass(source.name, seq);
    itemPass(source.name, seq);
    remarksPass(source.name);
    clientPass(source.name, code);
    reader_.reset();
}

void ImportRun::report(const QString& step, qint64 done, qint64 total) const {
    if (progress_) progress_(Progress{step, done, total});
}

void ImportRun::loadLines(const QString& path) {
    staging().emptyLines();
    typeCounts_.clear();
    reader_ = std::make_unique<SalesFileReader>(path);
    SalesFileReader& reader = *reader_;
    if (!reports_.isEmpty()) {
        reports_.last().utf8 = reader.isUtf8();
        reports_.last().sha256 = reader.sha256();
    }
    const QString step = QStringLiteral("Lendo %1").arg(QFileInfo(path).fileName());
    const qint64 size = reader.size();
    report(step, 0, size);
    TableWriter& importa = staging().importa();
    const int linha = importa.field(QStringLiteral("LINHA"));
    const int tipo = importa.field(QStringLiteral("TIPO"));
    const int texto = importa.field(QStringLiteral("TEXTO"));
    importa.openBulk({linha, tipo, texto});
    SalesLine line;
    while (reader.next(line)) {
        currentLine_ = line.index;
        ++typeCounts_[line.type];
        if (line.index % 1000 == 999) report(step, reader.position(), size);
        importa.setNumber(linha, line.index);
        importa.setText(tipo, line.type);
        importa.setText(texto, line.body);
        importa.add();
    }
    importa.finishBulk();
    if (reader.lastLineUnended() && !reports_.isEmpty())
        warn(QStringLiteral(
                 "Aviso: a última linha de %1 (linha %2) não termina com quebra de linha: o arquivo "
                 "pode ter chegado cortado; confira com o vendedor se todos os pedidos vieram")
                 .arg(QFileInfo(path).fileName())
                 .arg(currentLine_ + 1));
    report(step, size, size);
    currentLine_ = -1;
}

template <typename Fn>
void ImportRun::forEachRecord(const QString& type, const QString& step, Fn&& fn) {
    forEachRecordAhead(
        type, step, 1, [](const QVector<SalesLine>&) {}, std::forward<Fn>(fn));
}

template <typename Ahead, typename Fn>
void ImportRun::forEachRecordAhead(const QString& type, const QString& step, int batch, Ahead&& ahead,
                                   Fn&& fn) {
    // The lines of one type, in the order of the file, which is the order
    // they were stored in the line table: read again from the file still
    // open, rather than from the table, which the run is filling around them.
    SalesFileReader& reader = *reader_;
    reader.rewind();
    reader.setOnly(type.toLatin1());
    const qint64 total = typeCounts_.value(type);
    qint64 done = 0;
    QVector<SalesLine> lines(batch);
    for (;;) {
        int read = 0;
        while (read < batch && reader.next(lines[read])) ++read;
        if (read == 0) break;
        lines.resize(read);
        currentLine_ = lines[0].index;
        ahead(std::as_const(lines));
        for (const SalesLine& line : std::as_const(lines)) {
            currentLine_ = line.index;
            fn(line.body);
            if (due(++done, total)) report(step, done, total);
        }
        if (read < batch) break;
    }
    currentLine_ = -1;
    // The line cursor would end on the pass's lines, had the pass walked it.
    places_.linesFilter = QStringLiteral("TIPO='%1'").arg(type);
}

void ImportRun::orderPass(const QString& name, int seq) {
    TableWriter& pedidos = staging().pedidos();
    const int numeroField = pedidos.field(kNumero);
    const int seqField = pedidos.field(kSeq);
    const int nomeForma = pedidos.field(QStringLiteral("NOMEFORMA"));
    const int cidade = pedidos.field(QStringLiteral("CIDADE"));
    const int dataField = pedidos.field(QStringLiteral("DATA"));
    const int clienteField = pedidos.field(QStringLiteral("CLIENTE"));
    Connection& staging = this->staging().connection();
    QVector<int> columns;
    for (const LayoutField& f : RecordLayout::pedido()) columns << pedidos.field(f.column);
    // A client's city as the back office has it now: the client pass of the
    // previous file may have changed it.
    clientCities_->forget();
    // The remarks of the file, the last one of each order: an order staged by
    // this file gets them as it is stored, rather than by going back to its
    // row (by then long written out) once every order is in.
    QVector<int> remarkColumns;
    for (const LayoutField& f : RecordLayout::observacao()) remarkColumns << pedidos.field(f.column);
    scratch_->clearRemarks();
    if (typeCounts_.value(RecordLayout::kObservacao) > 0) {
        reader_->rewind();
        reader_->setOnly(RecordLayout::kObservacao.toLatin1());
        SalesLine line;
        while (reader_->next(line))
            scratch_->putRemark(
                RecordLayout::take(line.body, RecordLayout::kKeyPosition, RecordLayout::kKeyLength),
                line.body);
    }
    // The batch's payment forms and clients, asked about before its orders are stored.
    const auto ahead = [&](const QVector<SalesLine>& lines) {
        clientCities_->forgetBeyond(kKnownClients);
        if (!formas_->batches() && !clientCities_->batches()) return;
        QStringList formas, clientes;
        for (const SalesLine& line : lines) {
            formas << RecordLayout::take(line.body, RecordLayout::kPedidoFormaPosition,
                                         RecordLayout::kCodeLength);
            clientes << RecordLayout::take(line.body, RecordLayout::kPedidoClientePosition,
                                           RecordLayout::kCodeLength);
        }
        formas_->load(formas);
        clientCities_->load(clientes);
    };
    forEachRecordAhead(RecordLayout::kPedido, QStringLiteral("Gravando os pedidos de %1").arg(name), kBatch,
                       ahead, [&](const QString& body) {
                           const QString numero =
                               RecordLayout::take(body, RecordLayout::kKeyPosition, RecordLayout::kKeyLength);
                           if (status_) status_(name + QStringLiteral(" - ") + numero);
                           // The first header read wins, from an earlier file or an earlier line.
                           if (scratch_->isStaged(numero)) return;
                           const QVector<LayoutField>& layout = RecordLayout::pedido();
                           for (int i = 0; i < layout.size(); ++i) {
                               const LayoutField& f = layout[i];
                               pedidos.setText(columns[i], RecordLayout::take(body, f));
                               if (columns[i] == numeroField) {
                                   pedidos.setNumber(seqField, seq);
                               } else if (f.column == QLatin1String("FORMAPAGO")) {
                                   const QString forma = RecordLayout::take(
                                       body, RecordLayout::kPedidoFormaPosition, RecordLayout::kCodeLength);
                                   if (const std::optional<QString> nome = formaName(forma))
                                       pedidos.setText(nomeForma, *nome);
                               } else if (f.column == QLatin1String("VLTOTAL")) {
                                   // A client first registered by this very file is not there yet:
                                   // the client pass comes after the orders.
                                   const QString cliente = RecordLayout::take(
                                       body, RecordLayout::kPedidoClientePosition, RecordLayout::kCodeLength);
                                   if (const std::optional<QString> c = clientCity(cliente))
                                       pedidos.setText(cidade, *c);
                               }
                           }
                           const QString stored = pedidos.value(numeroField).toString();
                           const bool first = !scratch_->isStaged(stored);
                           if (first) {
                               if (const std::optional<QString> remark = scratch_->remark(stored)) {
                                   const QVector<LayoutField>& obs = RecordLayout::observacao();
                                   for (int i = 0; i < obs.size(); ++i)
                                       pedidos.setText(remarkColumns[i], RecordLayout::take(*remark, obs[i]));
                                   scratch_->markApplied(stored);
                               }
                           }
                           // The order's identity as the device sent it, before the
                           // insert clears the row.
                           const QVariant data = pedidos.value(dataField);
                           const QString cliente = pedidos.value(clienteField).toString();
                           const qint64 rowid = pedidos.insert();
                           stagedorigin::record(staging, rowid, stored, data, cliente);
                           if (first) scratch_->addStaged(stored, rowid);
                           ++reports_.last().orders;
                       });
}

// A name or city as the cursor gives a field's text.
std::optional<QString> ImportRun::formaName(const QString& codigo) {
    if (!formas_->asked(codigo)) formas_->load({codigo});
    const QVector<QVariant>* found = formas_->values(codigo);
    if (!found) return std::nullopt;
    const TableDecl& decl = decl::Formas();
    return fieldcodec::toText(decl.fields[decl.fieldIndex(QStringLiteral("NOME"))], found->at(0));
}

std::optional<QString> ImportRun::clientCity(const QString& codigo) {
    if (!clientCities_->asked(codigo)) clientCities_->load({codigo});
    const QVector<QVariant>* found = clientCities_->values(codigo);
    if (!found) return std::nullopt;
    const TableDecl& decl = decl::Clientes();
    return fieldcodec::toText(decl.fields[decl.fieldIndex(QStringLiteral("CIDADE"))], found->at(0));
}

void ImportRun::itemPass(const QString& name, int seq) {
    // Every item is stored, whether or not an order with its number is
    // staged: the master link simply never shows an orphan.
    TableWriter& itens = staging().itens();
    const int seqField = itens.field(kSeq);
    QVector<int> columns;
    for (const LayoutField& f : RecordLayout::item()) columns << itens.field(f.column);
    itens.openBulk(columns + QVector<int>{seqField});
    forEachRecord(RecordLayout::kItem, QStringLiteral("Gravando os itens de %1").arg(name),
                  [&](const QString& body) {
                      const QVector<LayoutField>& layout = RecordLayout::item();
                      for (int i = 0; i < layout.size(); ++i)
                          itens.setText(columns[i], RecordLayout::take(body, layout[i]));
                      itens.setNumber(seqField, seq);
                      itens.add();
                      ++reports_.last().items;
                  });
    itens.finishBulk();
}

void ImportRun::remarksPass(const QString& name) {
    TableWriter& pedidos = staging().pedidos();
    QVector<int> columns;
    for (const LayoutField& f : RecordLayout::observacao()) columns << pedidos.field(f.column);
    forEachRecord(RecordLayout::kObservacao, QStringLiteral("Gravando as observações de %1").arg(name),
                  [&](const QString& body) {
                      const QString numero =
                          RecordLayout::take(body, RecordLayout::kKeyPosition, RecordLayout::kKeyLength);
                      const std::optional<qint64> order = scratch_->stagedRow(numero);
                      // Given with the order already (the file's last remarks for it).
                      if (!order || scratch_->applied(numero)) return;
                      // All six are replaced, an empty one included: the last record read wins whole.
                      const QVector<LayoutField>& layout = RecordLayout::observacao();
                      for (int i = 0; i < layout.size(); ++i)
                          pedidos.setText(columns[i], RecordLayout::take(body, layout[i]));
                      pedidos.update(*order);
                  });
}

void ImportRun::clientPass(const QString& name, const QString& code) {
    ClientPass pass(databases_, *backOffice_);
    // The records' rows are written a batch at a time: an error names the
    // line of the batch's record being written.
    pass.setLineOf([this](int line) { currentLine_ = line; });
    FileReport& fileReport = reports_.last();
    forEachRecord(RecordLayout::kCliente, QStringLiteral("Gravando os clientes de %1").arg(name),
                  [&](const QString& body) {
                      pass.apply(body, code, currentLine_);
                      ++fileReport.clients;
                  });
    pass.finish();
    fileReport.copies = pass.copies();
    if (pass.selectorRead()) places_.selectorFiltered = true;
    if (!pass.lastCompany().isEmpty()) places_.company = pass.lastCompany();
    for (const QString& warning : pass.warnings()) warn(warning);
}

void ImportRun::warn(const QString& text) {
    qCWarning(lcImport).noquote() << text;
    if (!reports_.isEmpty()) reports_.last().warnings << text;
    if (status_) status_(text);
}

void ImportRun::archive(const QVector<Source>& sources) {
    // Kept rather than deleted: staged orders that are never posted can still
    // be recovered from the files. A file that cannot be put away stays where
    // it is and is imported again by the next run, which is harmless: the
    // staging is rebuilt, the clients get the same values and posting skips
    // the orders already posted. The run has succeeded either way; what did
    // not work is said as a warning.
    const QDir work(workFolder_);
    const bool folderReady =
        work.mkpath(kImportedFolder) && QFileInfo(work.filePath(kImportedFolder)).isDir();
    const QDir kept(work.filePath(kImportedFolder));
    for (int i = 0; i < sources.size(); ++i) {
        const Source& source = sources[i];
        FileReport* report = i < reports_.size() ? &reports_[i] : nullptr;
        if (source.origin == Origin::Imported) {
            if (report) report->destination = source.path;
            continue;
        }
        QString target = kept.filePath(source.name);
        const QFileInfo info(source.name);
        const QString base = info.completeBaseName();
        const QString suffix = info.suffix();
        for (int n = 1; QFileInfo::exists(target); ++n)
            target = kept.filePath(QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(suffix));
        const bool done =
            folderReady && (source.origin == Origin::WorkFolder ? QFile::rename(source.path, target)
                                                                : QFile::copy(source.path, target));
        if (!report) continue;
        if (done) {
            report->destination = target;
        } else {
            report->warning = source.origin == Origin::WorkFolder
                                  ? QStringLiteral("Aviso: %1 não pôde ser movido para %2 e continua em %3")
                                        .arg(source.name, kept.path(), work.path())
                                  : QStringLiteral("Aviso: não foi possível copiar %1 para %2")
                                        .arg(source.path, kept.path());
            if (status_) status_(report->warning);
        }
    }
}

}  // namespace rp
