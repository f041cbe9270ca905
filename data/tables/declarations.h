#pragma once

#include "data/tables/tabledecl.h"

// Every table the program opens, declared once.
namespace rp::decl {

// Staging tables (alias RECEBER), declared in the main window.
const TableDecl& Pedidos();
const TableDecl& Itens();
const TableDecl& Importa();

// Back-office master tables (alias RETAGUARDA).
const TableDecl& Clientes();
const TableDecl& Produtos();
const TableDecl& Vendedores();           // main window, Acadvend.DB, never read
const TableDecl& VendedoresRelatorio();  // each report form's own cursor on ACADVEND.DB
const TableDecl& Formas();
const TableDecl& ParametrosSist();
const TableDecl& Tipos();   // received-orders window
const TableDecl& Precos();  // received-orders window, index "PRODUTO", linked to Itens

// Back-office order tables (alias PEDIDOS).
const TableDecl& PedidosSist();
const TableDecl& ItensSist();

// Company selector (alias SELETOR) and the per-company client table, whose
// database name is switched to each company's directory before it opens.
const TableDecl& DadosSeletor();
const TableDecl& WwtblClientes();

// The tables stored under one alias, for `iniciar`; a company directory holds Clientes' table.
QVector<const TableDecl*> tablesOfDatabase(const QString& alias);

}  // namespace rp::decl
