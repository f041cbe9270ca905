#include "import/clientpass.h"

#include "data/declarations.h"
#include "data/errors.h"
#include "data/tabelas.h"
#include "import/recordlayout.h"

namespace rp {

namespace {
const QString kCodigo = QStringLiteral("CODIGO");
}

ClientPass::ClientPass(Tabelas& tabelas) : t_(tabelas) {}

const QStringList& ClientPass::copiedColumns() {
    static const QStringList columns = [] {
        QStringList names;
        for (const FieldDecl& f : decl::WwtblClientes().fields)
            if (f.name.compare(kCodigo, Qt::CaseInsensitive) != 0) names << f.name;
        return names;
    }();
    return columns;
}

int ClientPass::apply(const QString& body, const QString& vendedor) {
    Cursor& clientes = t_.Clientes;
    const QString codigo = RecordLayout::take(body, RecordLayout::kKeyPosition, RecordLayout::kKeyLength);
    if (clientes.locate(kCodigo, codigo)) {
        clientes.edit();
    } else {
        clientes.append();
        clientes.setText(kCodigo, codigo);
        clientes.setText(QStringLiteral("VENDEDOR"), vendedor);
        clientes.setText(QStringLiteral("PRACA"), QStringLiteral("000001"));
        clientes.setText(QStringLiteral("TIPO_ATIV"), QStringLiteral("000001"));
        clientes.setText(QStringLiteral("ATIVO"), QStringLiteral("Ativo"));  // the column keeps "A"
    }
    // The flag only picks which document pair gets positions 327-366; the
    // other pair keeps what an existing client had.
    const bool company = RecordLayout::isCompany(body);
    for (const LayoutField& f : RecordLayout::cliente()) {
        const QString& column = (company || f.personColumn.isEmpty()) ? f.column : f.personColumn;
        clientes.setText(column, RecordLayout::take(body, f));
    }
    clientes.post();
    return replicate();
}

int ClientPass::replicate() {
    Cursor& dados = t_.DadosSeletor;
    Cursor& empresa = t_.wwtbl_clientes;
    int copies = 0;
    try {
        dados.setFiltered(false);
        dados.open();
        dados.setFiltered(false);
        dados.setFilter(QStringLiteral("RECEBE='S'"));
        dados.setFiltered(true);
        dados.first();
        const QString codigo = t_.Clientes.text(kCodigo);
        while (!dados.eof()) {
            // Closing drops whatever an earlier failed copy left pending there.
            empresa.close();
            empresa.setDatabaseName(dados.text(QStringLiteral("DIRETORIO1")));
            empresa.open();
            if (empresa.locate(kCodigo, codigo)) {
                empresa.edit();
            } else {
                empresa.append();
                empresa.setText(kCodigo, codigo);
            }
            for (const QString& column : copiedColumns()) empresa.setText(column, t_.Clientes.text(column));
            empresa.post();
            ++copies;
            dados.next();
        }
    } catch (const std::exception&) {
        // A company that cannot take the client must not stop the import: the
        // client is already in the back-office table. The half-filled company
        // row goes now, so that no later move of the cursor can store it.
        try {
            if (empresa.active()) empresa.cancel();
        } catch (const std::exception&) {
        }
    }
    return copies;
}

}  // namespace rp
