#pragma once

#include <QString>

#include "data/base/status.h"

namespace rp::installation {

// `iniciar PASTA [--postgresql URI] [--demo]`: what a new installation gets
// beyond createDatabases(): the work folder and the settings file
// (PASTA/receber-pedidos.ini: [Bancos] with the default locations, [Geral]
// PASTA = the work folder and REGIONAL = pt_BR, [Conexao] with its defaults),
// and with withDemo the sample rows, the sample sales files in a local FTP
// folder and the demo FTP account. With postgresUri, RETAGUARDA, PEDIDOS and
// SELETOR are that existing server database (its missing tables created,
// those already there kept with their rows) and only RECEBER is made under
// PASTA/dados. Refuses a folder that already holds a settings file and a URI
// that holds a password. Throws rp::Error; status tells each step.
//
// dataFolder, when given and not the folder itself: the databases (dados/)
// and the work folder (trabalho/) go there, and the settings name them by
// their whole path ([Bancos] and [Geral] PASTA). That is the installation of
// an installed program, settings in ~/.config, data in ~/.local/share; the
// demo data needs them together.
void createWithSettings(const QString& folder, bool withDemo, const StatusFn& status,
                        const QString& postgresUri = {}, const QString& dataFolder = {});

}  // namespace rp::installation
