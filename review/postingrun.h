#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace rp {

class Tabelas;

// "Atualizar": posts every staged order with its known items into the
// back-office order tables under new sequential codes, all or nothing.
class PostingRun {
public:
    explicit PostingRun(Tabelas& tabelas);

    struct Result {
        int orders = 0;
        QString firstCode;  // empty when nothing was staged
        QString lastCode;
    };
    // representante: the text of the code box. Throws rp::Error; on any error nothing is posted.
    Result run(const QString& representante);

    // The highest order code the six-character CODIGO can hold.
    static constexpr qint64 kMaxCode = 999999;

private:
    qint64 greatestStoredCode();
    void postOrder(const QString& code, const QString& vendedor);
    void postItems(const QString& code, const QString& empresa);

    struct Weights {
        double liquido = 0;
        double bruto = 0;
    };
    // The product's weights, or nothing when the back-office does not know it.
    std::optional<Weights> product(const QString& codigo);

    Tabelas& tabelas_;
    // Each product is looked up once per run: a run posts thousands of items
    // of a few hundred products.
    QHash<QString, std::optional<Weights>> products_;
};

}  // namespace rp
