#include "data/windowcursors.h"

#include "data/base/errors.h"
#include "data/journals/owntables.h"
#include "data/journals/stagedorigin.h"
#include "data/tables/declarations.h"

namespace rp {

WindowCursors::WindowCursors(DatabaseRegistry& databases)
    : databases_(databases),
      Pedidos(decl::Pedidos(), databases),
      Itens(decl::Itens(), databases),
      Importa(decl::Importa(), databases),
      PedidosSist(decl::PedidosSist(), databases),
      ItensSist(decl::ItensSist(), databases),
      Clientes(decl::Clientes(), databases),
      Produtos(decl::Produtos(), databases),
      Vendedores(decl::Vendedores(), databases),
      Formas(decl::Formas(), databases),
      ParametrosSist(decl::ParametrosSist(), databases),
      DadosSeletor(decl::DadosSeletor(), databases),
      wwtbl_clientes(decl::WwtblClientes(), databases),
      Tipos(decl::Tipos(), databases),
      Precos(decl::Precos(), databases) {
    // The links are the declarations' own: a detail names its master cursor.
    for (Cursor* detail : cursors()) {
        const QString& masterName = detail->decl().masterName;
        if (masterName.isEmpty()) continue;
        Cursor* master = nullptr;
        for (Cursor* c : cursors())
            if (c != detail && c->name() == masterName) master = c;
        if (!master)
            throw DatabaseError(
                QStringLiteral("Tabela mestre %1 de %2 não declarada").arg(masterName, detail->name()));
        detail->setMaster(master);
    }
    // A staged order keeps the identity it had when first stored, whatever
    // is edited later; an edit of it or of its items is noted beside it.
    Pedidos.setRowHooks({[this](qint64 rowid, bool inserted) {
                             if (inserted)
                                 stagedorigin::recordAsStored(Pedidos.connection(), rowid);
                             else
                                 stagedorigin::markEdited(Pedidos.connection(), rowid);
                         },
                         [this](qint64 rowid) { stagedorigin::forget(Pedidos.connection(), rowid); }});
    const auto itemChanged = [this] {
        if (Pedidos.active() && Pedidos.rowId() >= 0)
            stagedorigin::markEdited(Pedidos.connection(), Pedidos.rowId());
    };
    Itens.setRowHooks(
        {[itemChanged](qint64, bool) { itemChanged(); }, [itemChanged](qint64) { itemChanged(); }});
}

std::array<Cursor*, 14> WindowCursors::cursors() {
    return {&Pedidos,    &Itens,  &Importa,        &PedidosSist,  &ItensSist,      &Clientes, &Produtos,
            &Vendedores, &Formas, &ParametrosSist, &DadosSeletor, &wwtbl_clientes, &Tipos,    &Precos};
}

void WindowCursors::openAtStart() {
    for (Cursor* c : cursors()) {
        if (!c->decl().openAtStart) continue;
        try {
            c->open();
        } catch (const DatabaseError& e) {
            throw DatabaseError(QStringLiteral("Erro ao abrir a tabela %1 (%2): %3")
                                    .arg(c->decl().tableFile, c->name(), e.text()));
        }
    }
    // The journal and the staged set's owner: an installation made before
    // the program kept them gets them from `migrar`, never silently here.
    owntables::check(Pedidos.connection(), QStringLiteral("RECEBER"));
    owntables::check(PedidosSist.connection(), QStringLiteral("PEDIDOS"));
}

}  // namespace rp
