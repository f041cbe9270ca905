#pragma once

#include <QString>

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

private:
    Tabelas& tabelas_;
};

}  // namespace rp
