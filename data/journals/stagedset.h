#pragma once

#include <QString>

namespace rp {

class Connection;

// Whose orders the staging tables hold (RP_LOTE in the RECEBER database):
// written by the import in its own transaction, read before posting and
// printing so that one rep's orders never go out under another rep's code.
namespace stagedset {

// The normalised code of the rep whose files were last imported; empty when
// the staging was filled before the program kept this.
QString owner(Connection& staging);
// batch: the import run's own id, so that a run cut off after its commit can
// be told from one cut off before it.
void setOwner(Connection& staging, const QString& code, const QString& batch = {});
// The id of the import run that filled the staging; empty when unknown.
QString batch(Connection& staging);

// Throws Error when the staged orders belong to another rep than `code`
// (normalised); an unknown owner is accepted.
void requireOwner(Connection& staging, const QString& code);

}  // namespace stagedset
}  // namespace rp
