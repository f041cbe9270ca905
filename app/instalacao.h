#pragma once

#include <QString>

#include "data/status.h"

namespace rp {

// `iniciar PASTA [--demo]`: a new installation in PASTA.
class Instalacao {
public:
    // Creates PASTA/receber-pedidos.ini ([Bancos] with the default locations,
    // [Geral] PASTA = the work folder and REGIONAL = pt_BR, [Conexao] with its
    // defaults) and every database with every declared table. demo adds the
    // sample rows, the sample sales files in a local FTP folder and the demo
    // FTP account. Refuses a folder that already holds a settings file.
    // Throws rp::Error; status tells each step.
    static void criar(const QString& pasta, bool demo, const StatusFn& status);
};

}  // namespace rp
