#pragma once

namespace rp {

// What holds rows read from a connection and must read them again after a
// rollback (the cursors). The connection knows them only through this, so the
// backends need nothing from the table layer above them.
class RowHolder {
public:
    virtual void refresh() = 0;

protected:
    ~RowHolder() = default;
};

}  // namespace rp
