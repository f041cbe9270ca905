#pragma once

#include <array>

#include "data/tables/cursor.h"

namespace rp {

class DatabaseRegistry;

// The table cursors of the main window and of the received-orders window,
// behind their grids. The runs and the reports read and write through
// statements and cursors of their own and leave these alone; a window reads
// its cursors again after a run. The report forms keep their own sales-rep
// cursors.
class WindowCursors {
public:
    explicit WindowCursors(DatabaseRegistry& databases);

    DatabaseRegistry& databases() { return databases_; }

    // Opens, in the order of the members below, every table declared open at
    // start (the main window's, then the received-orders window's). Throws
    // DatabaseError naming the table that failed. DadosSeletor and
    // wwtbl_clientes stay closed.
    void openAtStart();

    // Every cursor below, in declaration order.
    std::array<Cursor*, 14> cursors();

private:
    DatabaseRegistry& databases_;  // before the cursors, which are made from it

public:
    // main window (Form1)
    Cursor Pedidos;
    Cursor Itens;
    Cursor Importa;
    Cursor PedidosSist;
    Cursor ItensSist;
    Cursor Clientes;
    Cursor Produtos;
    Cursor Vendedores;
    Cursor Formas;
    Cursor ParametrosSist;
    Cursor DadosSeletor;
    Cursor wwtbl_clientes;
    // received-orders window (FResultadoImportacao)
    Cursor Tipos;
    Cursor Precos;
};

}  // namespace rp
