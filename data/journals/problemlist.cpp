#include "data/journals/problemlist.h"

#include <sqlite3.h>

#include "data/backend/statement.h"
#include "data/base/errors.h"

namespace rp {

ProblemList::ProblemList() {
    // An empty name: a temporary file that SQLite removes when it is closed.
    // Its page cache is SQLite's usual few megabytes, whatever the list holds.
    if (sqlite3_open_v2("", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString why = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("sem memória");
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(QStringLiteral("Não foi possível criar a lista de problemas: %1").arg(why));
    }
    // Nothing here outlives the process: no journal, no waiting for the disk.
    Statement(db_, QStringLiteral("PRAGMA journal_mode = OFF")).execute();
    Statement(db_, QStringLiteral("PRAGMA synchronous = OFF")).execute();
    Statement(db_, QStringLiteral("CREATE TABLE problema (pedido INTEGER, numero TEXT, tipo INTEGER, "
                                  "texto TEXT)"))
        .execute();
    // One transaction for the whole list: a commit per problem would cost more than the check.
    Statement(db_, QStringLiteral("BEGIN")).execute();
    insert_ = std::make_unique<Statement>(
        db_, QStringLiteral("INSERT INTO problema (pedido, numero, tipo, texto) VALUES (?, ?, ?, ?)"));
    select_ = std::make_unique<Statement>(
        db_, QStringLiteral("SELECT pedido, numero, tipo, texto FROM problema ORDER BY rowid"));
}

ProblemList::~ProblemList() {
    insert_.reset();
    select_.reset();
    if (db_) sqlite3_close(db_);
}

void ProblemList::add(const Problema& p) {
    insert_->bindInt64(0, p.pedido);
    insert_->bindText(1, p.numero);
    insert_->bindInt64(2, int(p.tipo));
    insert_->bindText(3, p.texto);
    insert_->execute();
    ++size_;
    if (size_ == 1 || p.pedido != lastPedido_) ++pedidos_;
    lastPedido_ = p.pedido;
}

void ProblemList::forEach(const std::function<void(const Problema&)>& fn) const {
    Problema p;
    select_->forEachRow([&](const Statement& row) {
        p.pedido = int(row.columnInt64(0));
        p.numero = row.column(1).toString();
        p.tipo = Problema::Tipo(row.columnInt64(2));
        p.texto = row.column(3).toString();
        fn(p);
    });
}

QVector<Problema> ProblemList::all() const {
    QVector<Problema> problemas;
    problemas.reserve(size_);
    forEach([&](const Problema& p) { problemas.append(p); });
    return problemas;
}

}  // namespace rp
