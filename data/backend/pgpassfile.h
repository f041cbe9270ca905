#pragma once

#include <QString>

struct pg_conn;

namespace rp {

// libpq's password file (~/.pgpass, or the file PGPASSFILE names): what an
// administrator needs to hear when a login fails for want of the password in it.
namespace pgpassfile {

// For a connection that failed because the server asked for a password and
// libpq found none: the password file libpq looked in, why nothing in it
// served, and the line that would, with the host written as in the URI.
// Empty for any other failure.
QString missingPasswordHint(pg_conn* conn);

// "host:port:database:user:" as a line of the file begins, each field with
// ':' and '\' escaped the way libpq reads them.
QString linePrefix(const QString& host, const QString& port, const QString& database, const QString& user);

}  // namespace pgpassfile
}  // namespace rp
