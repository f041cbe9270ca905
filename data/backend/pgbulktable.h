#pragma once

// What the libpq link keeps of a table written in bulk: shared by the
// link's connection code and its bulk code, nothing else includes it.

#include <QString>
#include <string>

#include "data/backend/pglink.h"

namespace rp {

struct PgLink::BulkTable {
    std::string copySql;  // COPY into the session table, or straight into the table
    std::string move;     // INSERT … SELECT from it into the real table, in the order added
    std::string create;   // the session table, made on first use in a session
    std::string name;     // the session table's name
    QString label;
    std::string insertOne;  // INSERT INTO the real table (…) VALUES ($1, …), for a few rows
    std::string statement;  // its name, once prepared
    int prepared = -1;      // the generation it was prepared in
    int columns = 0;
    std::string data;  // the rows waiting
    size_t rows = 0;
    int created = -1;  // the generation the session table was made in
    bool released = false;
    // No rule on the table: COPY goes straight into it. Its row triggers and
    // checks fire for COPY as for an insert, and the batches keep the order
    // of the tables as they do through a session table, at half the work.
    bool direct = false;
};

}  // namespace rp
