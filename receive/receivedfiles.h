#pragma once

#include <QString>
#include <functional>

namespace rp::receivedfiles {

// Under what name a listed file is the rep's, and where and under what name
// a received file is kept in the work folder.

// The first twelve characters of the listed name, with ".txt", must be the
// expected name: "VENDAS000123_2.txt" and "VENDAS000123.zip" are both the
// rep's, "VENDAS0001234.txt" is not.
bool isRepFile(const QString& name, const QString& expected);

// The code of a sales file of any rep: the six characters after "VENDAS" in
// the first twelve. Empty for any other name.
QString repOf(const QString& name);

// The temporary name a download is written to, beside its final place:
// hidden, so the import's "Vendas*.txt" never picks it up.
QString partName(const QString& name);

// Why this machine cannot store a listed name in the work folder; empty
// when it can. The name is the rep's office's to change, not ours: a name
// made up here would no longer be the one the device sent.
QString unstorableBecause(const QString& name, const QString& folder);

// name when taken() says it is free, else "<name without .txt>_<n>.txt" with
// the smallest free n from 2 (the form the import already knows); a name
// without ".txt" gets "_<n>" at its end.
QString freeName(const QString& name, const std::function<bool(const QString&)>& taken);

// name itself or one of its free names ("<base>_<n>.txt").
bool isNameOrFreeName(const QString& candidate, const QString& name);

// Gives the whole download its final name, never over another file: the
// import never sees a half-written file, and a file received earlier and not
// yet imported keeps its orders. False when the name was taken meanwhile.
// The folder is synced, so once the server is told to archive its copy, this
// one survives a crash.
bool placeFile(const QString& from, const QString& to);

}  // namespace rp::receivedfiles
