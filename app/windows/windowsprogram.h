#pragma once

#include <QString>
#include <memory>

namespace rp {

class Settings;
class DatabaseRegistry;
class WindowCursors;
class TForm1;
class TFConfigura;
class TFResultadoImportacao;
class TRelAnalitico;
class TRelSintetico;

// The program with its windows: loads the settings, opens the databases and
// creates every window once, in the order the windows depend on each other.
class WindowsProgram {
public:
    explicit WindowsProgram(QString iniPath);
    ~WindowsProgram();

    // Settings, regional settings, databases, then TForm1 (which opens the
    // cursors), TFConfigura, TFResultadoImportacao, TRelAnalitico and
    // TRelSintetico. Throws rp::Error naming what failed.
    void create();

    TForm1& form1() const { return *form1_; }
    TFConfigura& configura() const { return *configura_; }
    TFResultadoImportacao& resultadoImportacao() const { return *resultado_; }
    Settings& settings() const { return *settings_; }
    WindowCursors& tabelas() const { return *tabelas_; }

    // The main window's program: start-up, then the event loop. A failed
    // start-up shows the error and returns 1 without showing the window.
    static int run(const QString& iniPath);

private:
    QString iniPath_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<DatabaseRegistry> databases_;
    std::unique_ptr<WindowCursors> tabelas_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TFConfigura> configura_;
    std::unique_ptr<TFResultadoImportacao> resultado_;
    std::unique_ptr<TRelAnalitico> analitico_;
    std::unique_ptr<TRelSintetico> sintetico_;
};

}  // namespace rp
