/*
 * Reads and writes connection settings by field name, sending SENHA, in any letter case, through
 * its own getter and setter and other names through valor and setConexao.
 */
#include "app/windows/settingssource.h"

#include "app/installation/settings.h"
#include "data/base/errors.h"

namespace rp {

// Only a reference is kept, so the Settings object must outlive this one.
SettingsSource::SettingsSource(Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

QStringList SettingsSource::fields() {
    return {QStringLiteral("FTP"), QStringLiteral("USUARIO"), QStringLiteral("SENHA"),
            QStringLiteral("DIRETORIO")};
}

QString SettingsSource::text(const QString& field) const {
    if (field.compare(u"SENHA", Qt::CaseInsensitive) != 0) return settings_.valor(field);
    try {
        return settings_.senha();
    } catch (const Error&) {
        return {};
    }
}

void SettingsSource::setText(const QString& field, const QString& value) {
    if (field.compare(u"SENHA", Qt::CaseInsensitive) == 0) {
        bool same = false;
        try {
            // If senha() throws, same stays false, so even an empty value goes on to setSenha.
            same = settings_.senha() == value;
        } catch (const Error&) {
            // unreadable: the typed value replaces it
        }
        if (same) return;
        settings_.setSenha(value);
    } else {
        if (settings_.valor(field) == value) return;
        settings_.setConexao(field, value);
    }
    // Reached only when a setter ran without throwing; "ftp" is announced as "FTP", so listeners
    // can compare against the names in fields().
    emit changed(field.toUpper());
}

}  // namespace rp
