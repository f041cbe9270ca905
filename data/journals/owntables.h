#pragma once

#include <QString>
#include <QStringList>

namespace rp {

class Connection;

// The tables this program keeps for itself beside the declared ones:
//   PEDIDOS  RP_PEDIDOS_ATUALIZADOS  one row per posted order (which device
//                                    order became which back-office code)
//   PEDIDOS  RP_HISTORICO            one row per Receber / Gerar Vendas / Atualizar run
//   RECEBER  RP_LOTE                 whose orders the staging tables hold
//   RECEBER  RP_PEDIDOS_ORIGEM       each staged order's identity as the device sent it
// `iniciar` creates them and `migrar` adds them to an older installation;
// opening never does. The declared tables are never touched here.
namespace owntables {

inline const QString kPostingJournal = QStringLiteral("RP_PEDIDOS_ATUALIZADOS");
inline const QString kRunJournal = QStringLiteral("RP_HISTORICO");
inline const QString kStagedSet = QStringLiteral("RP_LOTE");
inline const QString kStagedOrigin = QStringLiteral("RP_PEDIDOS_ORIGEM");

// The program's own tables of an alias (RECEBER, PEDIDOS); empty for the others.
QStringList ofAlias(const QString& alias);

// CREATE statements (tables and their indexes) for the tables of an alias;
// each one only creates what is missing.
QStringList createSql(const QString& alias, bool postgres = false);

// Creates what is missing on an open connection; returns the tables it created.
QStringList create(Connection& connection, const QString& alias);

// Throws DatabaseError naming the first missing table and `migrar`.
void check(Connection& connection, const QString& alias);

}  // namespace owntables
}  // namespace rp
