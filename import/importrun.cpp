#include "import/importrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "data/errors.h"
#include "data/tabelas.h"
#include "data/transaction.h"
#include "import/clientpass.h"
#include "import/recordlayout.h"
#include "import/salesfilereader.h"

namespace rp {

namespace {

const QString kNumero = QStringLiteral("NUMERO");
const QString kCodigo = QStringLiteral("CODIGO");
const QString kSeq = QStringLiteral("SEQ");

// The same error, its text followed by where it happened.
[[noreturn]] void rethrowLocated(const QString& where) {
    try {
        throw;
    } catch (const ConversionError& e) {
        throw ConversionError(e.text() + QLatin1Char('\n') + where);
    } catch (const DatabaseError& e) {
        throw DatabaseError(e.text() + QLatin1Char('\n') + where);
    } catch (const Error& e) {
        throw Error(e.text() + QLatin1Char('\n') + where);
    } catch (const std::exception& e) {
        throw Error(QString::fromUtf8(e.what()) + QLatin1Char('\n') + where);
    }
}

}  // namespace

ImportRun::ImportRun(Tabelas& tabelas, QString workFolder, StatusFn status)
    : tabelas_(tabelas), workFolder_(std::move(workFolder)), status_(std::move(status)) {}

bool ImportRun::run(const QString& code) {
    const QStringList files = selectFiles(code);
    if (files.isEmpty()) {
        if (status_) status_(QStringLiteral("Arquivos do Vendedor Não Encontrados"));
        return false;
    }
    {
        // All of the run's staging or none of it: an error half-way leaves
        // the previous run's orders for review, and every file in place.
        Transaction transaction(tabelas_.Pedidos.connection(), Transaction::Mode::Immediate);
        try {
            tabelas_.Itens.emptyTable();
            tabelas_.Pedidos.emptyTable();
            GeraTXT(files, code);
            transaction.commit();
        } catch (...) {
            dropPendingRows();
            throw;
        }
    }
    archive(files);
    return true;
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
    // Ordinary files only: no directories, no hidden ones, no devices or sockets.
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive) &&
            name.endsWith(suffix, Qt::CaseInsensitive))
            names << name;
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

void ImportRun::GeraTXT(const QStringList& files, const QString& code) {
    for (int seq = 0; seq < files.size(); ++seq) {
        currentLine_ = -1;
        try {
            importFile(files[seq], seq, code);
        } catch (...) {
            QString where = QStringLiteral("Arquivo %1").arg(files[seq]);
            if (currentLine_ >= 0) where += QStringLiteral(", linha %1").arg(currentLine_ + 1);
            rethrowLocated(where);
        }
    }
    currentLine_ = -1;
}

void ImportRun::importFile(const QString& name, int seq, const QString& code) {
    loadLines(QDir(workFolder_).filePath(name));
    orderPass(name, seq);
    itemPass(seq);
    remarksPass();
    clientPass(code);
}

void ImportRun::loadLines(const QString& path) {
    Cursor& importa = tabelas_.Importa;
    importa.setFiltered(false);
    importa.emptyTable();
    SalesFileReader reader(path);
    SalesLine line;
    while (reader.next(line)) {
        currentLine_ = line.index;
        importa.append();
        importa.setNumber(QStringLiteral("LINHA"), line.index);
        importa.setText(QStringLiteral("TIPO"), line.type);
        importa.setText(QStringLiteral("TEXTO"), line.body);
        importa.post();
    }
    currentLine_ = -1;
}

template <typename Fn>
void ImportRun::forEachRecord(const QString& type, Fn&& fn) {
    Cursor& importa = tabelas_.Importa;
    importa.setFiltered(false);
    importa.setFilter(QStringLiteral("TIPO='%1'").arg(type));
    importa.setFiltered(true);
    importa.first();
    while (!importa.eof()) {
        currentLine_ = int(importa.number(QStringLiteral("LINHA")));
        fn(importa.text(QStringLiteral("TEXTO")));
        importa.next();
    }
    currentLine_ = -1;
}

void ImportRun::orderPass(const QString& name, int seq) {
    Cursor& pedidos = tabelas_.Pedidos;
    forEachRecord(RecordLayout::kPedido, [&](const QString& body) {
        const QString numero = RecordLayout::take(body, RecordLayout::kKeyPosition, RecordLayout::kKeyLength);
        if (status_) status_(name + QStringLiteral(" - ") + numero);
        // The first header read wins, from an earlier file or an earlier line.
        if (pedidos.locate(kNumero, numero)) return;
        pedidos.append();
        for (const LayoutField& f : RecordLayout::pedido()) {
            pedidos.setText(f.column, RecordLayout::take(body, f));
            if (f.column == kNumero) {
                pedidos.setNumber(kSeq, seq);
            } else if (f.column == QLatin1String("FORMAPAGO")) {
                Cursor& formas = tabelas_.Formas;
                const QString forma =
                    RecordLayout::take(body, RecordLayout::kPedidoFormaPosition, RecordLayout::kCodeLength);
                if (formas.locate(kCodigo, forma))
                    pedidos.setText(QStringLiteral("NOMEFORMA"), formas.text(QStringLiteral("NOME")));
            } else if (f.column == QLatin1String("VLTOTAL")) {
                // A client first registered by this very file is not there yet:
                // the client pass comes after the orders.
                Cursor& clientes = tabelas_.Clientes;
                const QString cliente =
                    RecordLayout::take(body, RecordLayout::kPedidoClientePosition, RecordLayout::kCodeLength);
                if (clientes.locate(kCodigo, cliente))
                    pedidos.setText(QStringLiteral("CIDADE"), clientes.text(QStringLiteral("CIDADE")));
            }
        }
        pedidos.post();
    });
}

void ImportRun::itemPass(int seq) {
    // Every item is stored, whether or not an order with its number is
    // staged: the master link simply never shows an orphan.
    Cursor& itens = tabelas_.Itens;
    forEachRecord(RecordLayout::kItem, [&](const QString& body) {
        itens.append();
        for (const LayoutField& f : RecordLayout::item())
            itens.setText(f.column, RecordLayout::take(body, f));
        itens.setNumber(kSeq, seq);
        itens.post();
    });
}

void ImportRun::remarksPass() {
    Cursor& pedidos = tabelas_.Pedidos;
    forEachRecord(RecordLayout::kObservacao, [&](const QString& body) {
        const QString numero = RecordLayout::take(body, RecordLayout::kKeyPosition, RecordLayout::kKeyLength);
        if (!pedidos.locate(kNumero, numero)) return;
        pedidos.edit();
        // All six are replaced, an empty one included: the last record read wins whole.
        for (const LayoutField& f : RecordLayout::observacao())
            pedidos.setText(f.column, RecordLayout::take(body, f));
        pedidos.post();
    });
}

void ImportRun::clientPass(const QString& code) {
    ClientPass pass(tabelas_);
    forEachRecord(RecordLayout::kCliente, [&](const QString& body) { pass.apply(body, code); });
}

void ImportRun::dropPendingRows() {
    // A row the failing step was filling must not be stored by a later move
    // of its cursor (the next run, the grids).
    try {
        tabelas_.cancelPending();
    } catch (const std::exception&) {
    }
}

void ImportRun::archive(const QStringList& files) const {
    // Kept rather than deleted: staged orders that are never posted can still
    // be recovered from the files. A file that cannot be moved stays where it
    // is and is imported again by the next run, which is harmless: the
    // staging is rebuilt and the clients get the same values.
    const QDir work(workFolder_);
    if (!work.mkpath(kImportedFolder)) return;
    const QDir kept(work.filePath(kImportedFolder));
    for (const QString& name : files) {
        QString target = kept.filePath(name);
        const QFileInfo info(name);
        const QString base = info.completeBaseName();
        const QString suffix = info.suffix();
        for (int n = 1; QFileInfo::exists(target); ++n)
            target = kept.filePath(QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(suffix));
        QFile::rename(work.filePath(name), target);
    }
}

}  // namespace rp
