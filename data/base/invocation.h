#pragma once

#include <QString>

namespace rp {

// How this run was started, for the hints that tell the operator what to run
// next: a hint must name the settings file the operator named, or the
// command it suggests would work on another installation.
namespace invocation {

// The settings file given with --config (made absolute); empty: none was given.
void setConfigFile(const QString& path);

// "receber-pedidos --config FILE WORDS", or "receber-pedidos WORDS" without
// --config; the file quoted for the shell when it needs it.
QString command(const QString& words);

// text as one word of a POSIX shell: as it is when nothing in it is special,
// else in single quotes.
QString shellWord(const QString& text);

}  // namespace invocation
}  // namespace rp
