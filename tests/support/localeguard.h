#pragma once

#include <QLocale>

#include "data/base/regional.h"

namespace rp::test {

// Pins the regional conversions to one locale for a test and puts back the
// one the program had, so no later test sees it.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& locale) : saved_(Regional::locale()) { Regional::setLocale(locale); }
    ~LocaleGuard() { Regional::setLocale(saved_); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    QLocale saved_;
};

}  // namespace rp::test
