#pragma once
// The title of a duplicated document: the base name with the duplicate suffix, numbered from 2 on
// until it is not among the open documents' names. A suffix already on the name, with or without a
// number, is stripped first.

#include <QString>
#include <QStringList>
#include <optional>

namespace cv {

QString duplikatName(const std::optional<QString>& name, const QStringList& names, const QString& suffix);

} // namespace cv
