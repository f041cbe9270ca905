#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/journals/postingjournal.h"

namespace rp {

class Connection;

// Each staged order's identity as the device sent it (RP_PEDIDOS_ORIGEM in
// the RECEBER database): rep (the staged set's owner), order number, date and
// client, taken when the order is staged and linked to the staged row by its
// row identity, so that an edit in the grid (NUMERO included) never turns an
// order already posted into a "new" one. EDITADO tells that the operator has
// changed the order or its items since.
namespace stagedorigin {

// The date as the posting journal keeps it: YYYY-MM-DD, '' for none.
QString dayText(const QVariant& data);

// Stores (or replaces) the identity of the staged row `pedido`.
void record(Connection& staging, qint64 pedido, const QString& numero, const QVariant& data,
            const QString& cliente);
// The same from the staged row's values as they are stored now (an order
// typed into the grid, when first stored).
void recordAsStored(Connection& staging, qint64 pedido);
void forget(Connection& staging, qint64 pedido);
void markEdited(Connection& staging, qint64 pedido);
void clear(Connection& staging);

// An order of the staging that the posting journal already holds.
struct Posted {
    PostingJournal::Key key;  // as the device sent it
    PostingJournal::Entry entry;
    bool edited = false;
};
// The staged orders already posted under `vendedor` (the rep as posted), by
// staged row: the identities are read in batches and each batch is looked
// up in the journal with one statement, so neither the whole journal nor
// the whole staging is held at once.
QHash<qint64, Posted> posted(Connection& staging, Connection& journal, const QString& vendedor);

// Why the staged orders cannot be posted or checked (no owner, or orders
// without their identity: a staging filled by an earlier version); empty
// when they can.
QString notPostableReason(Connection& staging);
// Throws Error with that reason.
void requirePostable(Connection& staging);
// What to do about such a staging.
QString reimportHint();

}  // namespace stagedorigin
}  // namespace rp
