#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>
#include <type_traits>

#include "data/base/errors.h"
#include "data/base/status.h"

namespace rp {

class Connection;
class DatabaseRegistry;

// One Receber, Gerar Vendas or Atualizar run as the run journal keeps it.
struct RunRecord {
    qint64 id = 0;
    QString comando;  // "receber", "gerar", "atualizar"
    QString vendedor;
    QDateTime inicio;
    QDateTime fim;
    QString usuario;  // the operating-system user
    QString maquina;  // the machine's host name
    bool concluido = false;
    bool interrompido = false;  // stopped by the operator; concluido is false then
    QString mensagem;           // the error's whole text when the run failed
    QStringList detalhes;

    QString resultado() const;  // "concluído" / "erro" / "interrompido"
};

// The run journal (RP_HISTORICO in the PEDIDOS database, so every machine
// that shares the back office sees every run). Written on its own, outside
// any run's transaction.
class RunJournal {
public:
    explicit RunJournal(Connection& connection);

    qint64 record(const RunRecord& run);  // throws DatabaseError

    struct Filter {
        QString vendedor;  // empty: every rep
        QString comando;   // empty: every command
        QDate desde;       // null: from the start
        int limit = 0;     // 0: no limit
    };
    // Newest first.
    QVector<RunRecord> list(const Filter& filter);
    // A run's details as the operator reads them: a posting's line is
    // followed by each of its orders with its code, read back from the
    // posting journal (the run journal keeps only the run number and the
    // range; see PostingJournal::runLine).
    void forEachDetail(const RunRecord& run, const std::function<void(const QString& line)>& fn);

    static QString currentUser();
    static QString currentMachine();

private:
    Connection& connection_;
};

// Keeps the record of one run while it works and writes it when the run ends,
// done or failed. Writing the record can never fail the run nor hide its
// error: when it cannot be written, `warn` is told why and the run goes on.
class RunRecorder {
public:
    // databases: where the journal is (its PEDIDOS alias); null records nothing.
    RunRecorder(DatabaseRegistry* databases, QString comando, QString vendedor, StatusFn warn = {});

    RunRecord& record() { return run_; }
    void detail(const QString& line) { run_.detalhes << line; }

    // Runs fn (which may add details), records the outcome and returns fn's
    // result; an exception is recorded with its text and thrown on.
    template <typename Fn>
    auto operator()(Fn&& fn) -> decltype(fn()) {
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                finish(true, {});
            } else {
                auto result = fn();
                finish(true, {});
                return result;
            }
        } catch (const Interrupted& stopped) {
            run_.interrompido = true;
            finish(false, stopped.text());
            throw;
        } catch (...) {
            finish(false, errorMessage(std::current_exception()));
            throw;
        }
    }

    void finish(bool done, const QString& message);

private:
    DatabaseRegistry* databases_;
    StatusFn warn_;
    RunRecord run_;
    bool finished_ = false;
};

}  // namespace rp
