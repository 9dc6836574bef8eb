// Every colour role the screens read through Theme, against the reference tool's output for
// the program's seed.
#include "colour/colour_scheme.h"
#include "ui/controls/theme.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QTest>

class ThemeTest : public QObject {
    Q_OBJECT

  private slots:
    void roleMatchesReference_data();
    void roleMatchesReference();
};

// Every role of the list, with the reference tool's value for it.
void ThemeTest::roleMatchesReference_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QRgb>("expected");
    QFile csv(QStringLiteral(VELKIN_COLOUR_REFERENCE));
    QVERIFY2(csv.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(csv.fileName()));
    QHash<QString, QRgb> reference;
    while (!csv.atEnd()) {
        const QStringList cells = QString::fromUtf8(csv.readLine()).trimmed().split(',');
        // Only five-cell lines for this seed, "dark" and "0" are kept; the fourth cell is the
        // role's name and the fifth its colour in hexadecimal.
        if (cells.size() == 5 && cells[0] == "FF5D4037" && cells[1] == "dark" && cells[2] == "0") {
            reference.insert(cells[3], cells[4].toUInt(nullptr, 16));
        }
    }
    // The rows come from the program's own role list, so a role added there is tested without a
    // change here, and one without a reference value fails by name.
    for (const velkin::ColourRole& role : velkin::colourRoles()) {
        // Built from pointer and length, so the name needs no terminating zero.
        const QString name = QString::fromLatin1(role.name.data(), qsizetype(role.name.size()));
        QVERIFY2(reference.contains(name), qPrintable("no reference value for " + name));
        QTest::newRow(qPrintable(name)) << name << reference.value(name);
    }
}

void ThemeTest::roleMatchesReference() {
    QFETCH(QString, role);
    QFETCH(QRgb, expected);
    const velkin::Theme theme;
    // Looks the role up by name, as QML does. An unknown name gives an invalid QVariant, which has
    // to be caught before it is converted to a default colour.
    const QVariant value = theme.property(role.toUtf8().constData());
    QVERIFY2(value.isValid(), "Theme has no such role");
    // rgba() includes alpha, so opacity must match too.
    QCOMPARE(value.value<QColor>().rgba(), expected);
}

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
