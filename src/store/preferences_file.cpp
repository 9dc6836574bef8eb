#include "preferences_file.h"

#include "failure.h"
#include "strict_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

namespace velkin {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw PlatformError(("preferences file " + path + ": " + reason).toStdString());
}

QString corruptName(const QString& path) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString name = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = path + QStringLiteral(".corrupt-") + stamp + QStringLiteral("-%1").arg(n);
    return name;
}

void moveAside(const QString& path) {
    const QString aside = corruptName(path);
    if (!QFile::rename(path, aside))
        fail(path, QStringLiteral("cannot be parsed and cannot be moved aside"));
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        fail(folder, QStringLiteral("cannot open the folder to sync it"));
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0)
        fail(folder, QStringLiteral("cannot sync the folder"));
}

} // namespace

QString defaultPreferencesPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/velkin-mixer/preferences.json"));
}

std::optional<QJsonObject> parsePreferences(const QByteArray& content) {
    const std::optional<QJsonDocument> document = readStrictJson(content);
    if (!document || !document->isObject())
        return std::nullopt;
    return document->object();
}

QJsonObject loadPreferencesFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    const QByteArray content = file.readAll();
    file.close();
    std::optional<QJsonObject> values = parsePreferences(content);
    if (!values) {
        moveAside(path);
        return {};
    }
    return std::move(*values);
}

QByteArray preferencesFileContent(const QJsonObject& values) {
    return QJsonDocument(values).toJson(QJsonDocument::Indented);
}

void savePreferencesFile(const QString& path, const QJsonObject& values) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(path, QStringLiteral("cannot create the folder"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray content = preferencesFileContent(values);
    if (file.write(content) != content.size())
        fail(path, file.errorString());
    // commit() syncs the temporary file to disk before renaming it over the old one.
    if (!file.commit())
        fail(path, file.errorString());
    syncFolder(folder);
}

} // namespace velkin
