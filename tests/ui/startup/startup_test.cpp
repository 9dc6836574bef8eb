// The real program when its start cannot complete: it must say why on standard error and
// exit with a failure status, never sit there without a window.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class StartupTest : public QObject {
    Q_OBJECT

  private slots:
    void failedInitEndsTheProgram_data();
    void failedInitEndsTheProgram();
};

namespace {

// A copy of the program in its own folder, beside an assets folder that holds only what
// `keepAudio` names; the seeded board then cannot load the rest.
QString installCopy(const QTemporaryDir& dir, const QStringList& keepAudio) {
    const QString program = dir.filePath("velkin-mixer");
    if (!QFile::copy(QStringLiteral(VELKIN_PROGRAM), program)) {
        return {};
    }
    QDir(dir.path()).mkpath("assets/audio");
    const QDir built(QStringLiteral(VELKIN_ASSETS));
    for (const QString& name : keepAudio) {
        if (!QFile::copy(built.filePath("audio/" + name), dir.filePath("assets/audio/" + name))) {
            return {};
        }
    }
    return program;
}

} // namespace

void StartupTest::failedInitEndsTheProgram_data() {
    QTest::addColumn<QStringList>("keepAudio");
    QTest::addColumn<QString>("expectedReason");

    // (Nothing at the preferences file's path stops a start: the end-to-end tests start
    // the program on each odd thing there.)
    QTest::newRow("no audio assets") << QStringList{} << QString("wind.wav");
    QTest::newRow("a later channel's asset missing")
        << QStringList{"wind.wav"} << QString("ocean.flac");
}

void StartupTest::failedInitEndsTheProgram() {
    QFETCH(QStringList, keepAudio);
    QFETCH(QString, expectedReason);

    QTemporaryDir install;
    QTemporaryDir config;
    QTemporaryDir runtime;
    const QString program = installCopy(install, keepAudio);
    QVERIFY(!program.isEmpty());

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    // Alone: no other copy of the program that it would hand over to.
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime.filePath("no-bus"));
    process.setProcessEnvironment(environment);
    process.start(program, {});
    QVERIFY(process.waitForStarted());
    // Generous: this only guards against a program that never ends.
    const bool ended = process.waitForFinished(120000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(ended, "the program kept running after its start failed");

    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    QVERIFY2(errors.contains("velkin-mixer: setting up the board failed: "), qPrintable(errors));
    QVERIFY2(errors.contains(expectedReason), qPrintable(errors));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"
