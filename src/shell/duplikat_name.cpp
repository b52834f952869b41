/*
 * Strips one trailing suffix, numbered or not, from the name and then counts up until a candidate
 * is not in the set of trimmed names.
 */
#include "shell/duplikat_name.h"

#include <QRegularExpression>
#include <QSet>

namespace cv {

QString duplikatName(const std::optional<QString>& name, const QStringList& names, const QString& suffix) {
    QString core = suffix.trimmed();
    if (core.size() > 2 && core.startsWith(QLatin1Char('(')) && core.endsWith(QLatin1Char(')')))
        core = core.mid(1, core.size() - 2).trimmed();

    // The core is matched literally: with the suffix "(copy)", "Song (copy 3)" shrinks to "Song",
    // then "Song (copy)", "Song (copy 2)" and so on are tried.
    const QRegularExpression numbered(QStringLiteral("\\s*\\(") + QRegularExpression::escape(core) +
                                      QStringLiteral("(?:\\s+\\d+)?\\)$"));
    QString base = name.value_or(QString()).trimmed();
    const QRegularExpressionMatch match = numbered.match(base);
    if (match.hasMatch()) base.remove(match.capturedStart(), match.capturedLength());
    base = base.trimmed();

    QSet<QString> taken;
    for (const QString& n : names)
        taken.insert(n.trimmed());

    for (int i = 1;; ++i) {
        QString candidate = i == 1 ? suffix : QStringLiteral("(%1 %2)").arg(core).arg(i);
        // A missing or blank name leaves just the suffix as candidate.
        if (!base.isEmpty()) candidate = base + QLatin1Char(' ') + candidate;
        if (!taken.contains(candidate)) return candidate;
    }
}

} // namespace cv
