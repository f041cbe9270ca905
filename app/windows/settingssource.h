#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace rp {

class Settings;

// The connection settings record as the settings dialog edits it (the main
// window's DSParametros): four fields, FTP, USUARIO, SENHA and DIRETORIO,
// read from and written to the settings file at once.
class SettingsSource : public QObject {
    Q_OBJECT
public:
    explicit SettingsSource(Settings& settings, QObject* parent = nullptr);

    Settings& settings() const { return settings_; }
    static QStringList fields();  // FTP, USUARIO, SENHA, DIRETORIO

    // The field's current value. SENHA comes back decrypted for the masked
    // box only; when it cannot be read the box shows nothing (and a value
    // is written only when the operator types one).
    QString text(const QString& field) const;
    // Stores the value now; nothing is written when it equals the stored one. Throws rp::Error.
    void setText(const QString& field, const QString& value);

signals:
    void changed(const QString& field);

private:
    Settings& settings_;
};

}  // namespace rp
