/*
 * Finds the folder that asset paths start from and joins relative paths to it, without checking
 * that the asset exists.
 */
#include "platform/asset_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velkin {

QString assetBaseDir() {
    const QDir exeDir(QCoreApplication::applicationDirPath());
    if (QFileInfo(exeDir.filePath(QStringLiteral("assets"))).isDir()) {
        return exeDir.absolutePath();
    }
    return QDir::cleanPath(exeDir.filePath(QStringLiteral("../share/velkin-mixer")));
}

QString resolveAssetPath(const QString& baseDir, const QString& assetPath) {
    if (assetPath.isEmpty() || QDir::isAbsolutePath(assetPath)) {
        return {};
    }
    // Cleaning first brings any climb out to the front: "assets/../../x" becomes "../x" and is
    // refused, while "a/../b" becomes "b" and passes.
    const QString cleaned = QDir::cleanPath(assetPath);
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../"))) {
        return {};
    }
    return QDir(baseDir).filePath(cleaned);
}

} // namespace velkin
