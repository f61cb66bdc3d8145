/*
 * Finds known setting names close to a misspelt one and words the refusal that offers them. Each
 * known name is measured against the given one by editDistance; those within a limit that grows
 * with the name's length are sorted, and the best three are kept.
 */
#include "cli/setting_suggestions.h"

#include <algorithm>
#include <vector>

#include "configuration/setting_names.h"

namespace {

// Edits (insert, delete, change, swap of neighbours) from one name to the other.
int editDistance(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // d[i][j] holds the edits from the first i letters of a to the first j of b; row and column 0
    // are pure inserts and deletes.
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (qsizetype i = 0; i <= n; ++i) {
        d[i][0] = static_cast<int>(i);
    }
    for (qsizetype j = 0; j <= m; ++j) {
        d[0][j] = static_cast<int>(j);
    }
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapped neighbours cost one edit, not two: "prot" to "port" gives 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

}  // namespace

QList<QByteArray> nearestSettingNames(const QByteArray& name) {
    const QByteArray wanted = name.toLower();
    // A third of the name may be wrong, at least two letters of a short one.
    const int limit = std::max<int>(2, static_cast<int>(wanted.size() / 3));
    QList<std::pair<int, QByteArray>> near;
    for (const SettingInfo& s : settingNames()) {
        if (s.name.contains('<')) {
            continue;
        }
        const int distance = editDistance(wanted, s.name);
        if (distance <= limit) {
            near.append({distance, s.name});
        }
    }
    // Stable, so names equally near keep the order of settingNames().
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QByteArray> names;
    for (const auto& [distance, known] : near.mid(0, 3)) {
        names << known;
    }
    return names;
}

QString unknownSettingMessage(const QByteArray& name) {
    const QList<QByteArray> near = nearestSettingNames(name);
    // Both arguments go in at once, so a "%2" inside the given name is not filled in.
    return QStringLiteral("unknown setting %1 (%2zorv-cli --help lists them)")
        .arg(QString::fromUtf8(name),
             near.isEmpty()
                 ? QString()
                 : QStringLiteral("did you mean %1? ").arg(QString::fromUtf8(near.join(", "))));
}
