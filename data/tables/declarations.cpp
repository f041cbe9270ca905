#include "data/tables/declarations.h"

namespace rp::decl {
namespace {

FieldDecl T(const char* name, int width) {
    return {QString::fromLatin1(name), FieldKind::Text, width, {}};
}
FieldDecl F(const char* name, const char* format = "") {
    return {QString::fromLatin1(name), FieldKind::Float, 0, QString::fromLatin1(format)};
}
FieldDecl I(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Integer, 0, {}};
}
FieldDecl D(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Date, 0, {}};
}
FieldDecl M(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Memo, 0, {}};
}
FieldDecl B(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Boolean, 0, {}};
}
FieldDecl G(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Graphic, 0, {}};
}

QStringList list(const char* semicolonSeparated) {
    return QString::fromLatin1(semicolonSeparated).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

TableDecl make(const char* name, const char* database, const char* file, QVector<FieldDecl> fields) {
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.database = QString::fromLatin1(database);
    t.tableFile = QString::fromLatin1(file);
    t.fields = std::move(fields);
    return t;
}

IndexDecl index(const char* name, const char* semicolonSeparatedFields) {
    return {QString::fromLatin1(name), list(semicolonSeparatedFields), false};
}

TableDecl withIndexes(TableDecl t, QVector<IndexDecl> indexes) {
    t.indexes = std::move(indexes);
    return t;
}

// The field lists below are laid out as tables, several fields to a line in
// aligned columns; the formatter would put one field on each line.
// clang-format off

// The back-office client table. The per-company copy lacks TABELA, TROCA and
// VENDA and orders its last columns differently.
QVector<FieldDecl> clientFieldsUpToAvalista() {
    return {T("CODIGO", 6),     T("NOME", 50),       T("ENDERECO", 40),   T("BAIRRO", 20),
            T("CIDADE", 35),    T("UF", 2),          T("CEP", 9),         T("CX_POSTAL", 5),
            T("FONE", 30),      T("FAX", 30),        T("CONTATO", 30),    T("CGC", 18),
            T("INSCRICAO", 15), T("PRACA", 6),       T("DATA_FICHA", 10), T("CI", 10),
            T("CPF", 14),       T("TIT_ELEITOR", 12), T("DATA_NASC", 10), T("SEXO", 10),
            T("EST_CIVIL", 10), T("NATURAL", 20),    T("FILIACAO", 60),   I("NUM_DEPEND"),
            T("CONJUGE", 40),   T("NASC_CONJ", 10),  T("ALUGUEL", 3),     F("VAL_ALUGUEL"),
            T("TEMP_RESID", 20), T("EMPRESA", 50),   T("FONE_EMPR", 30),  T("ADMISSAO", 10),
            T("CEP_EMPR", 9),   T("CIDA_EMPR", 35),  T("UF_EMPR", 2),     T("FUNCAO", 20),
            T("EMPR_ANT", 40),  T("TEMP_SERV", 15),  T("REF_COML", 50),   T("REF_BANC", 50),
            T("CONS_SPC", 10),  T("OBS_SPC", 40),    T("TIPO_ATIV", 6),   M("OBS_GERAL"),
            T("VENDEDOR", 6),   T("COBR_ENDER", 40), T("COBR_BAIRR", 20), T("COBR_CIDAD", 35),
            T("COBR_UF", 2),    T("COBR_CEP", 9),    B("ICM_IPI"),        T("COMPLEMENTO", 30),
            T("AVALISTA", 6)};
}

}  // namespace

const TableDecl& Pedidos() {
    static const TableDecl t = [] {
        TableDecl t = make("Pedidos", "RECEBER", "Pedidos.db", {T("NUMERO", 6),
                                                                D("DATA"),
                                                                T("HORA", 8),
                                                                T("CLIENTE", 6),
                                                                T("NOMECLIENTE", 40),
                                                                T("CIFFOB", 10),
                                                                T("FORMAPAGO", 6),
                                                                T("NOMEFORMA", 40),
                                                                T("TIPOPAGTO", 40),
                                                                F("VLTOTAL", "###,###0.00"),
                                                                T("TBPRECO", 2),
                                                                T("NOMETABELA", 40),
                                                                F("SEQ"),
                                                                F("TOTALTROCA"),
                                                                F("CARGA"),
                                                                T("CIDADE", 40),
                                                                T("OBS1", 40),
                                                                T("OBS2", 40),
                                                                F("ORDEM"),
                                                                T("EMPRESA", 40),
                                                                T("OBS3", 40),
                                                                T("OBS4", 40),
                                                                T("OBS5", 40),
                                                                T("OBS6", 40)});
        t.orderFields = list("SEQ;ORDEM");
        t.indexes = {index("ix_Pedidos_ordem", "SEQ;ORDEM"), index("ix_Pedidos_NUMERO", "NUMERO")};
        return t;
    }();
    return t;
}

const TableDecl& Itens() {
    static const TableDecl t = [] {
        TableDecl t =
            make("Itens", "RECEBER", "Itens.db",
                 {T("NUMERO", 6), F("SEQ"), T("PRODUTO", 20), T("DESCRICAO", 50),
                  F("QUANTIDADE", "###,##0.000"), F("VL_UNITARIO", "###,##0.00"), F("PERC_DESC", "###,##0.0"),
                  F("VL_DESC", "###,##0.00"), F("VL_BRUTO", "###,##0.00"), F("VL_TOTAL", "###,##0.00"),
                  T("ESTOQUE", 20), T("PRECO", 1), F("TRANSMISSAO")});
        t.orderFields = list("NUMERO;SEQ");
        t.indexes = {index("ix_Itens_ordem", "NUMERO;SEQ")};
        t.masterName = QStringLiteral("Pedidos");
        t.masterFields = list("NUMERO;SEQ");
        t.detailFields = list("NUMERO;SEQ");
        return t;
    }();
    return t;
}

const TableDecl& Importa() {
    static const TableDecl t =
        make("Importa", "RECEBER", "Importa.db", {F("LINHA"), T("TIPO", 3), M("TEXTO")});
    return t;
}

const TableDecl& Clientes() {
    static const TableDecl t = [] {
        QVector<FieldDecl> f = clientFieldsUpToAvalista();
        f += {T("EMAIL", 60),    T("CELULAR", 20), T("AVALISTA1", 6), T("FANTASIA", 30), T("COBR_FONE", 20),
              T("TPAGTO", 6),    T("INDTPAGTO", 1), T("TABELA", 2),   T("TROCA", 1),     T("VENDA", 1),
              T("ATIVO", 1)};
        return withIndexes(make("Clientes", "RETAGUARDA", "Acadclie.DB", f),
                           {index("ix_Acadclie_CODIGO", "CODIGO")});
    }();
    return t;
}

const TableDecl& WwtblClientes() {
    static const TableDecl t = [] {
        QVector<FieldDecl> f = clientFieldsUpToAvalista();
        f += {T("CELULAR", 20), T("EMAIL", 60),    T("AVALISTA1", 6), T("TPAGTO", 6),
              T("INDTPAGTO", 1), T("COBR_FONE", 20), T("FANTASIA", 30), T("ATIVO", 1)};
        // The stored table and its indexes are made from Clientes' declaration.
        TableDecl t = make("wwtbl_clientes", "RETAGUARDA", "Acadclie.DB", f);
        t.openAtStart = false;
        return t;
    }();
    return t;
}

const TableDecl& Produtos() {
    static const TableDecl t = withIndexes(make("Produtos", "RETAGUARDA", "Acadprod.DB",
                                                {T("CODIGO", 20),
                                                 T("GRUPO", 6),
                                                 T("FORNECEDOR", 6),
                                                 T("NOME", 60),
                                                 T("REFERENCIA", 15),
                                                 T("UNIDADE", 3),
                                                 M("REF_TECNICA"),
                                                 F("SALDO_INI"),
                                                 F("SALDO_ATU"),
                                                 F("EST_MINIMO"),
                                                 D("ULTM_COMPRA"),
                                                 D("ULTM_VENDA"),
                                                 F("PRECO_CUST"),
                                                 F("CUSTO_MINI"),
                                                 F("PRECO_VEND"),
                                                 F("PRECO_VEND2"),
                                                 F("PRECO_VEND3"),
                                                 T("MESES_GRNT", 10),
                                                 F("PERC_COMIS"),
                                                 T("LOCALIZACAO", 50),
                                                 F("PESO_BRUTO"),
                                                 F("PESO_LIQUI"),
                                                 F("MARGEM_LUCRO"),
                                                 T("COD_FORN", 20),
                                                 F("CAIXAO"),
                                                 T("PRODUTO", 20),
                                                 T("ATIVO", 10),
                                                 F("DESC_MAXIMO"),
                                                 F("PRECO_VEND4"),
                                                 F("CUSTO_REAL"),
                                                 F("CUSTO_MEDIO"),
                                                 T("INSIDE", 10),
                                                 T("NCM", 20),
                                                 T("Marca", 40),
                                                 F("TIPO_PROD"),
                                                 F("QT_PADRAO"),
                                                 T("Lista", 10),
                                                 F("pmc"),
                                                 F("mva"),
                                                 T("TIPO_MED", 20),
                                                 T("COMPOSICAO", 40),
                                                 T("NOME_COMERCIAL", 40),
                                                 T("LABORATORIO", 40),
                                                 F("MVA_RS"),
                                                 F("QUAL_PRECO"),
                                                 F("FC"),
                                                 D("PROMOCAO_INICIO"),
                                                 D("PROMOCAO_FINAL")}),
                                           {index("ix_Acadprod_CODIGO", "CODIGO")});
    return t;
}

static QVector<FieldDecl> vendedorFields() {
    return {T("CODIGO", 6), T("NOME", 30), T("ENDERECO", 40), T("BAIRRO", 30), T("CIDADE", 35),
            T("UF", 2),     T("CEP", 9),   T("CPF", 14),      T("CGC", 18),    T("FONE", 30),
            T("FAX", 30),   F("COMISSAO"), F("COMISSAO1")};
}

const TableDecl& Vendedores() {
    static const TableDecl t = withIndexes(make("Vendedores", "RETAGUARDA", "Acadvend.DB", vendedorFields()),
                                           {index("ix_Acadvend_CODIGO", "CODIGO")});
    return t;
}

const TableDecl& VendedoresRelatorio() {
    // The stored table and its indexes are made from Vendedores' declaration.
    static const TableDecl t = make("Vendedores", "RETAGUARDA", "ACADVEND.DB", vendedorFields());
    return t;
}

const TableDecl& Formas() {
    static const TableDecl t = withIndexes(
        make("Formas", "RETAGUARDA", "Acadfpgt.db",
             {T("CODIGO", 6), T("NOME", 30), T("ARREDOND", 16), B("ARRED_SN"), F("INDICE_R"), F("INDICE_M")}),
        {index("ix_Acadfpgt_CODIGO", "CODIGO")});
    return t;
}

const TableDecl& Tipos() {
    static const TableDecl t =
        withIndexes(make("Tipos", "RETAGUARDA", "AcadTPagto.DB", {F("Codigo"), T("Tipo", 30), T("Baixa", 3)}),
                    {index("ix_AcadTPagto_CODIGO", "CODIGO")});
    return t;
}

const TableDecl& Precos() {
    static const TableDecl t = [] {
        TableDecl t = make("Precos", "RETAGUARDA", "Precotbl.DB",
                           {T("CODIGO", 2), T("COD_PRODUTO", 15), F("VALOR_UNI", "###,##0.00"),
                            F("PERC_COMIS"), T("NOME_PROD", 50), T("GRUPO_PROD", 6), T("FORNE_PROD", 6)});
        // The stored index "PRODUTO" leads with the product code.
        t.orderFields = list("COD_PRODUTO");
        t.indexes = {{QStringLiteral("PRODUTO"), list("COD_PRODUTO"), true},
                     index("ix_Precotbl_CODIGO", "CODIGO")};
        t.masterName = QStringLiteral("Itens");
        t.masterFields = list("PRODUTO");
        t.detailFields = list("COD_PRODUTO");
        return t;
    }();
    return t;
}

const TableDecl& ParametrosSist() {
    static const TableDecl t = make("ParametrosSist", "RETAGUARDA", "Parametr.DB",
                                    {T("RAZAO_SOCIAL", 40),
                                     T("ENDERECO", 40),
                                     T("BAIRRO", 20),
                                     T("CIDADE", 35),
                                     T("UF", 2),
                                     T("CEP", 9),
                                     T("CX_POSTAL", 5),
                                     T("CGC", 18),
                                     T("INSCRICAO", 15),
                                     T("FONE", 30),
                                     T("FAX", 30),
                                     G("LOGO"),
                                     T("INSC_MUNICIPAL", 10),
                                     F("ALIQ_ISS"),
                                     T("OPER_DEBI", 7),
                                     T("OPER_CRED", 7),
                                     T("SERIE1", 3),
                                     I("PROX_S1"),
                                     T("SERIE2", 3),
                                     I("PROX_S2"),
                                     I("QT_ITENSNF"),
                                     T("PARC_IPI", 8),
                                     T("LOCL_PRECO", 8),
                                     T("LOCL_COMIS", 8),
                                     T("ESTQ_NEGAT", 3),
                                     I("QT_ITENSNF1"),
                                     T("CODF_PROD", 7),
                                     T("MENS_PROM", 48),
                                     B("CX_CTAPAGAR"),
                                     B("CX_CTARECEB"),
                                     B("CX_BALCAO"),
                                     I("IF_PORTA"),
                                     T("CAIX_DEBI", 7),
                                     T("CAIX_CRED", 7),
                                     T("CTAS_DEBI", 7),
                                     T("CTAS_CRED", 7),
                                     B("CX_MVTOBANC"),
                                     I("CONTROLE"),
                                     I("CONTROL1"),
                                     T("PATHNTCONS", 50),
                                     T("PATHNTA1", 50),
                                     T("OBSER_PADRAO", 160),
                                     F("ALIQ_FUNR"),
                                     T("PATH_CARNE", 50),
                                     F("FLOAT_LIVRE"),
                                     T("REPRES_1", 50),
                                     T("REPRES_2", 50),
                                     T("REPRES_3", 50),
                                     T("REPRES_4", 50),
                                     T("CTACX_VB", 8),
                                     T("HISCX_VB", 6),
                                     T("IMPF_CFOP", 6),
                                     B("CX_VENDAS"),
                                     T("CTACX_VENDAS", 8),
                                     B("REGISTRO"),
                                     T("IMPRESSORA", 20),
                                     T("IMPRES_PADRAO", 20),
                                     T("SAIDA_PADRAO", 10),
                                     F("JURODIA"),
                                     B("ZERO"),
                                     T("BALANCA", 20),
                                     F("ART"),
                                     F("CONT"),
                                     F("RECEITA"),
                                     F("RECIBO"),
                                     T("IF_PORTA1", 5),
                                     F("Dias")});
    return t;
}

const TableDecl& PedidosSist() {
    static const TableDecl t = [] {
        TableDecl t = make(
            "PedidosSist", "PEDIDOS", "Acadpedd.DB",
            {F("CARGA"),       T("CODIGO", 6),    T("TIPO", 16),     D("DATA"),        T("CLIENTE", 6),
             T("NOM_CLI", 40), T("ENDERECO", 40), T("CIDADE", 30),   T("UF", 2),       T("CEP", 9),
             T("CGC", 20),     T("IE", 15),       T("TELEFONE", 20), T("VENDEDOR", 6), T("FORM_PAGTO", 6),
             F("PER_DESC"),    F("VL_DESC"),      F("PER_ACRE"),     F("VL_ACRE"),     M("SERV_SOL"),
             M("SERV_EXE"),    F("VLR_SERV"),     T("GERADO", 3),    T("NRO_NOTA", 6), T("SER_NOTA", 3),
             F("VLR_TOTAL"),   T("EMITIDO", 1),   T("TPAGTO", 30),   M("OBS")});
        t.orderFields = list("CODIGO;CARGA");
        t.indexes = {index("ix_Acadpedd_ordem", "CODIGO;CARGA")};
        return t;
    }();
    return t;
}

const TableDecl& ItensSist() {
    static const TableDecl t =
        make("ItensSist", "PEDIDOS", "PEDDITEM.DB",
             {T("PEDIDO", 6), T("COD_PRODUTO", 20), F("SEQ"), F("CARGA"), T("DESCRICAO", 60), F("QUANTIDADE"),
              F("VL_UNITARIO"), F("PERC_DESC"), F("VL_DESC"), F("VL_TOTAL"), T("TBL_PRECO", 2), F("PERC_IPI"),
              F("VL_IPI"), F("VL_PRODS"), F("PESO_LIQ"), F("PESO_BRU"), F("Per_item"), F("Des_item"),
              T("EMPRESA", 40)});
    return t;
}

const TableDecl& DadosSeletor() {
    static const TableDecl t = [] {
        TableDecl t = make("DadosSeletor", "SELETOR", "Dados.DB",
                           {T("DESCRICAO", 40), T("ALIAS1", 60), T("DIRETORIO1", 255), T("ALIAS2", 60),
                            T("DIRETORIO2", 255), T("EXECUTAVEL", 255), T("NETDIR", 1), T("CNPJ", 20),
                            T("CODIGO_EMPRESA", 10), T("MESTRE", 10), T("RECEBE", 10)});
        t.openAtStart = false;
        return t;
    }();
    return t;
}

// clang-format on

QVector<const TableDecl*> tablesOfDatabase(const QString& alias) {
    const QString a = alias.toUpper();
    if (a == QLatin1String("RECEBER")) return {&Pedidos(), &Itens(), &Importa()};
    if (a == QLatin1String("RETAGUARDA"))
        return {&Clientes(), &Produtos(), &Vendedores(), &Formas(), &ParametrosSist(), &Tipos(), &Precos()};
    if (a == QLatin1String("PEDIDOS")) return {&PedidosSist(), &ItensSist()};
    if (a == QLatin1String("SELETOR")) return {&DadosSeletor()};
    return {};
}

}  // namespace rp::decl
