/*
 * Turns SQLite's result codes into sentences for the operator. The overload for a handle collects
 * the code, the main file's name and the library's text, and passes them to the other, which picks
 * the sentence by the primary code.
 */
#include "data/backend/sqliteerror.h"

#include <sqlite3.h>

#include <QDir>

namespace rp::sqliteerror {

QString describe(int code, const QString& file, const QString& libraryText) {
    const QString where = QDir::toNativeSeparators(file);
    QString sentence;
    // SQLITE_IOERR_READ, for example, is 266, and its low byte is 10, SQLITE_IOERR.
    switch (code & 0xff) {  // the extended codes share their primary code's meaning here
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            sentence = QStringLiteral(
                "O arquivo %1 não é um banco de dados válido ou está danificado. Restaure-o de uma cópia de "
                "segurança ou crie-o de novo");
            break;
        case SQLITE_READONLY:
            sentence = QStringLiteral(
                "O banco de dados %1 não pode ser alterado: o arquivo ou a sua pasta está somente para "
                "leitura. Dê a este usuário permissão de gravação no arquivo e na pasta");
            break;
        case SQLITE_FULL:
            sentence = QStringLiteral(
                "Não há espaço em disco para gravar no banco de dados %1. Libere espaço no disco e tente de "
                "novo");
            break;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            sentence = QStringLiteral(
                "Não foi possível abrir o banco de dados %1. Verifique se o arquivo existe e se este usuário "
                "pode lê-lo e gravá-lo");
            break;
        case SQLITE_IOERR:
            sentence = QStringLiteral(
                "Erro de leitura ou gravação no banco de dados %1. Verifique o disco e o espaço livre e "
                "tente "
                "de novo");
            break;
        default:
            // Callers test for this empty text and then fall back on SQLite's own message.
            return {};
    }
    // The path and the library's text are filled in separately, so a "%1" in a file name is not
    // taken for a place to fill.
    return sentence.arg(where) + QStringLiteral(" (%1)").arg(libraryText);
}

QString describe(sqlite3* db) {
    // The handle keeps only its latest error, so this must run before another call on it replaces
    // the code and the message.
    const char* file = sqlite3_db_filename(db, "main");
    return describe(sqlite3_extended_errcode(db), QString::fromUtf8(file ? file : ""),
                    QString::fromUtf8(sqlite3_errmsg(db)));
}

}  // namespace rp::sqliteerror
