#include "app/windows/windowsprogram.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <cstdio>

#include "app/installation/settings.h"
#include "app/installation/settingslog.h"
#include "app/windows/configurar.h"
#include "app/windows/principal.h"
#include "data/backend/databases.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"
#include "data/base/regional.h"
#include "data/windowcursors.h"
#include "reports/relatorioanalitico.h"
#include "reports/relatoriosintetico.h"
#include "review/resultadoimportacao.h"
#include "ui/messagebox.h"

namespace rp {

WindowsProgram::WindowsProgram(QString iniPath) : iniPath_(std::move(iniPath)) {}

// Windows go before the cursors they use, the cursors before their databases.
WindowsProgram::~WindowsProgram() {
    sintetico_.reset();
    analitico_.reset();
    resultado_.reset();
    configura_.reset();
    form1_.reset();
    tabelas_.reset();
    databases_.reset();
}

void WindowsProgram::create() {
    settings_ = std::make_unique<Settings>(iniPath_);
    Regional::setLocale(Regional::fromSetting(settings_->regional()));
    DatabaseRegistry::setLockWaitSeconds(settings_->esperaBloqueio());
    databases_ = std::make_unique<DatabaseRegistry>(settings_->bancos(), settings_->folder());
    tabelas_ = std::make_unique<WindowCursors>(*databases_);

    form1_ = std::make_unique<TForm1>(*settings_, *tabelas_);
    configura_ = std::make_unique<TFConfigura>(form1_->DSParametros(), form1_.get());
    form1_->setConfigura(configura_.get());
    TForm1* form1 = form1_.get();
    resultado_ = std::make_unique<TFResultadoImportacao>(
        *tabelas_, [form1] { return form1->Representante->text(); }, form1);
    form1_->setResultadoImportacao(resultado_.get());
    // Beside the settings, in a file of its own: the settings file holds
    // only what the operator or `configurar` set.
    resultado_->setLayoutFile(
        QDir(settings_->folder()).filePath(QStringLiteral("receber-pedidos-janelas.ini")));
    analitico_ = std::make_unique<TRelAnalitico>(*tabelas_);
    sintetico_ = std::make_unique<TRelSintetico>(*tabelas_);
    resultado_->setReports(sintetico_.get(), analitico_.get());
    sintetico_->setPdfFolder(settings_->pasta());
    analitico_->setPdfFolder(settings_->pasta());
}

int WindowsProgram::run(const QString& iniPath) {
    WindowsProgram app(iniPath);
    const QString error = errorOf([&app] {
        app.create();
        logSettings(*app.settings_);
    });
    if (!error.isEmpty()) {
        qCWarning(lcApp).noquote() << error;
        if (canShowBoxes()) {
            showError(nullptr, error);
        } else {
            std::fputs(errorText(error).toUtf8().constData(), stderr);
            std::fputc('\n', stderr);
        }
        return 1;
    }
    app.form1_->show();
    // Tells a window that came up from a program stuck before it, for
    // support and for whoever waits on the window to be there.
    qCInfo(lcApp).noquote() << QStringLiteral("Janela principal aberta");
    return QApplication::exec();
}

}  // namespace rp
