/*
 * Tests SettingsStore, a typed layer over an INI file: each SettingKey carries a section, a key
 * and a table default, text, number and flag read them with a caller default as fallback, and the
 * set functions write them back. Tests that open a store use user.ini in a temporary folder,
 * except defaultLocation, which checks the store's default path. init deletes user.ini before each
 * test, so values never carry over between tests or data rows.
 */
#include "app/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsStore : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // init runs before every test function and every data row, as Qt Test calls it.
    QString ini() const { return m_dir.filePath(QStringLiteral("user.ini")); }

private Q_SLOTS:
    void init() { QFile::remove(ini()); }

    void defaults_data()
    {
        QTest::addColumn<const SettingKey *>("key");
        QTest::addColumn<QString>("expected");
        // With no file present, text returns each key's table default; LastExam has none and gives
        // an empty text.
        QTest::newRow("last user") << &SettingKeys::LastUser << QStringLiteral("<Master>");
        QTest::newRow("photo delay") << &SettingKeys::CaptureDelay << QStringLiteral("2000");
        QTest::newRow("thumbnail") << &SettingKeys::ThumbnailSize << QStringLiteral("2");
        QTest::newRow("patient search") << &SettingKeys::PatientSearchMode << QStringLiteral("1");
        QTest::newRow("zoom") << &SettingKeys::PrintPreviewZoom << QStringLiteral("100");
        QTest::newRow("layouts") << &SettingKeys::ReportViewDefaultLayouts << QStringLiteral("11");
        QTest::newRow("special field") << &SettingKeys::RemovableDiskSpecialImageField << QStringLiteral("Prontuário");
        QTest::newRow("last exam") << &SettingKeys::LastExam << QString();
    }
    void defaults()
    {
        QFETCH(const SettingKey *, key);
        QFETCH(QString, expected);
        SettingsStore store(ini());
        QCOMPARE(store.text(*key), expected);
    }

    void callerDefaultWhenTableHasNone()
    {
        SettingsStore store(ini());
        // When the table has no default, the caller's one is returned; criteria and mailText build
        // keys from a section and a name, and those still carry table defaults, 10 and "At.:"
        // here.
        QCOMPARE(store.text(SettingKeys::CaptureSound, QStringLiteral("/snd/Notify.wav")), QStringLiteral("/snd/Notify.wav"));
        QCOMPARE(store.number(SettingKeys::RemovableDiskRemove, 1), 1);
        QCOMPARE(store.number(SettingKeys::criteria(QStringLiteral("Padrão"), QStringLiteral("N_Dias"))), 10);
        QCOMPARE(store.text(SettingKeys::mailText(QStringLiteral("Paciente"), QStringLiteral("TEXTO_CABEÇALHO"))), QStringLiteral("At.:"));
    }

    // Accented sections and keys survive the file, and a second store sees them.
    void roundTrip()
    {
        {
            SettingsStore store(ini());
            store.setText(SettingKeys::LastExam, QStringLiteral("26000123AP"));
            store.setNumber(SettingKeys::ExamListOrder, 3);
            store.setFlag(SettingKeys::ExamListToday, true);
            store.setText(SettingKeys::LastResponsiblePathologist, QStringLiteral("Dra. Inês"));
            // value and setValue take free section and key names outside the SettingKeys table,
            // and keys lists the names stored in one section.
            store.setValue(QStringLiteral("Consulta_Parâmetros"), QStringLiteral("Número_Exame"), QStringLiteral("26%"));
            // Writes the file out before the block ends, so the second store below reads the
            // values back from disk.
            store.sync();
        }
        SettingsStore again(ini());
        QCOMPARE(again.text(SettingKeys::LastExam), QStringLiteral("26000123AP"));
        QCOMPARE(again.number(SettingKeys::ExamListOrder), 3);
        QVERIFY(again.flag(SettingKeys::ExamListToday));
        QCOMPARE(again.text(SettingKeys::LastResponsiblePathologist), QStringLiteral("Dra. Inês"));
        QCOMPARE(again.value(QStringLiteral("Consulta_Parâmetros"), QStringLiteral("Número_Exame")), QStringLiteral("26%"));
        QCOMPARE(again.keys(QStringLiteral("Consulta_Parâmetros")), QStringList{QStringLiteral("Número_Exame")});
    }

    void numberConversion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "1500" << 1500;
        QTest::newRow("spaces") << " 700 " << 700;
        // Text that is not a whole number, or is empty, gives the table default 2000; blanks
        // around a number are ignored.
        QTest::newRow("junk gives default") << "abc" << 2000;
        QTest::newRow("empty gives default") << "" << 2000;
    }
    void numberConversion()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        SettingsStore store(ini());
        store.setText(SettingKeys::CaptureDelay, stored);
        QCOMPARE(store.number(SettingKeys::CaptureDelay), expected);
    }

    void windowPosition_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("numbers") << "120" << "45" << true << QPoint(120, 45);
        QTest::newRow("negative") << "-1920" << "0" << true << QPoint(-1920, 0);
        QTest::newRow("left not numeric") << "abc" << "45" << false << QPoint();
        // Both coordinates must parse for a position to exist; a single bad one, such as "1e3x",
        // makes the whole result empty, while negative numbers are accepted.
        QTest::newRow("top not numeric") << "10" << "1e3x" << false << QPoint();
    }
    void windowPosition()
    {
        QFETCH(QString, left);
        QFETCH(QString, top);
        QFETCH(bool, valid);
        QFETCH(QPoint, position);
        SettingsStore store(ini());
        store.setText(SettingKeys::AppLeft, left);
        store.setText(SettingKeys::AppTop, top);
        const auto p = store.windowPosition();
        QCOMPARE(p.has_value(), valid);
        if (valid)
            QCOMPARE(*p, position);
    }

    void everyKeyNamed()
    {
        // Each key returned by all() must name both a section and a key to be stored at all.
        for (const SettingKey *k : SettingKeys::all()) {
            QVERIFY(!k->section.isEmpty());
            QVERIFY(!k->key.isEmpty());
        }
    }

    // The default store is the per-user INI file of organisation and program "Vellumar".
    void defaultLocation()
    {
        // Redirects per-user INI files into the temporary folder, so the default store's file name
        // can be checked without touching the real one.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        SettingsStore store;
        QCOMPARE(store.fileName(), m_dir.filePath(QStringLiteral("Vellumar/Vellumar.ini")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
