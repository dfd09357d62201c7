/*
 * Tests DicomBridge in two layers. The pure decoding helpers, the person-name parsing, the date
 * range and the station settings run without any network. The query tests ask a live wlmscpfs that
 * initTestCase fills with three items and starts once for the whole class. When the DCMTK tools
 * are missing, the QSKIP in initTestCase skips the class's test functions.
 */
#include "patients/dicom/DicomBridge.h"
#include "WorklistPeer.h"

#include <QtTest>

// A modality worklist provider of DCMTK (wlmscpfs) on a loopback port, serving
// worklist files written for each test from text dumps (dump2dcm).
class tst_DicomBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void decodeText_data();
    void decodeText();
    void personName_data();
    void personName();
    void decodeDateTime();
    void dateRange();
    void stationSettings();
    void queryAll();
    void queryWindowAndPatient_data();
    void queryWindowAndPatient();
    void refusals_data();
    void refusals();

private:
    // The peer's temporary directory exists as soon as the test object does, and destroying the
    // object stops wlmscpfs.
    WorklistPeer m_peer;
    int m_port = 0;
    QDate m_today;
};

namespace {

// The settings are built field by field instead of through fromStation, so refusals can overwrite
// the called AE title and the host afterwards. The timeout is 10 s.
WorklistSettings peer(int port)
{
    WorklistSettings s;
    s.callingAeTitle = QStringLiteral("VL_ESTACAO");
    s.calledAeTitle = QStringLiteral("WORKLIST");
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.timeoutSeconds = 10;
    return s;
}

} // namespace

void tst_DicomBridge::initTestCase()
{
    if (!WorklistPeer::toolsAvailable())
        QSKIP("DCMTK's wlmscpfs and dump2dcm are not installed (package dcmtk)");
    // Scheduled dates and every query window are offsets from this one captured date, so all of
    // them agree within a run.
    m_today = QDate::currentDate();
    // "JOÃO^DA SILVA" in Latin-1 bytes, one in UTF-8, and one outside every window.
    QVERIFY2(m_peer.addStep(QStringLiteral("latin1"),
                            {"ISO_IR 100", QByteArray("JO\xC3O^DA SILVA"), "P100", QDate(1980, 2, 29), "M", "ACC100", "ES", m_today,
                             "101500", QByteArray("Colonoscopia com bi\xF3psia")}),
             qPrintable(m_peer.error()));
    // The lowercase modality "us" and the short time "0830" check that the bridge upper-cases the
    // modality and accepts a time without seconds.
    QVERIFY2(m_peer.addStep(QStringLiteral("utf8"),
                            {"ISO_IR 192", QStringLiteral("CONCEIÇÃO^MARIA^DAS DORES").toUtf8(), "P192", QDate(1975, 12, 31), "F",
                             "ACC192", "us", m_today.addDays(1), "0830", QStringLiteral("Ultrassonografia de abdômen").toUtf8()}),
             qPrintable(m_peer.error()));
    // The third step has no character set, is 30 days ahead so it falls outside every window in
    // queryWindowAndPatient, and has a time with a six-digit fraction.
    QVERIFY2(m_peer.addStep(QStringLiteral("later"),
                            {QByteArray(), "SMITH^JOHN", "P300", QDate(1990, 1, 1), "M", "ACC300", "CT", m_today.addDays(30),
                             "235959.123456", "Tomografia"}),
             qPrintable(m_peer.error()));
    // The peer starts only after all three files are written.
    QVERIFY2(m_peer.start(), qPrintable(m_peer.error()));
    m_port = m_peer.port();
}

void tst_DicomBridge::decodeText_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("text");
    // The same name is given in two encodings, and each must decode to the same text.
    QTest::newRow("ISO_IR 100") << QByteArray("JO\xC3O") << QStringLiteral("ISO_IR 100") << QStringLiteral("JOÃO");
    QTest::newRow("ISO_IR 192") << QByteArray("JO\xC3\x83O") << QStringLiteral("ISO_IR 192") << QStringLiteral("JOÃO");
    // Blanks around the character set term are ignored.
    QTest::newRow("defined term with blanks") << QByteArray("S\xC3O") << QStringLiteral(" ISO_IR 100 ") << QStringLiteral("SÃO");
    // With no character set, high bytes are read as Latin-1.
    QTest::newRow("no set: ASCII, high bytes as Latin-1") << QByteArray("ANA \xC9") << QString() << QStringLiteral("ANA É");
    QTest::newRow("ISO_IR 101 (Latin-2) through DCMTK") << QByteArray("\xA3\xF3" "d\xBC") << QStringLiteral("ISO_IR 101")
                                                        << QStringLiteral("Łódź");
    QTest::newRow("ISO_IR 144 (Cyrillic) through DCMTK") << QByteArray("\xBB\xEE\xDA\xD8\xDD^\xB2\xDB\xD0\xD4\xD8\xDC\xD8\xE0")
                                                         << QStringLiteral("ISO_IR 144") << QStringLiteral("Люкин^Владимир");
}

void tst_DicomBridge::decodeText()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, charset);
    QFETCH(QString, text);
    QCOMPARE(DicomBridge::decodeText(raw, charset, "^="), text);
}

void tst_DicomBridge::personName_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("parts");  // family, given, middle, prefix, suffix
    QTest::addColumn<QString>("full");
    // Parts are split on "^" in the order family, given, middle, prefix, suffix. fullName puts
    // given and middle before family and leaves out prefix and suffix, so
    // "Souza^Ana^Maria^Dra.^Jr" becomes "Ana Maria Souza".
    QTest::newRow("family and given") << QStringLiteral("JOÃO^DA SILVA")
                                      << QStringList{QStringLiteral("JOÃO"), QStringLiteral("DA SILVA"), QString(), QString(), QString()}
                                      << QStringLiteral("DA SILVA JOÃO");
    QTest::newRow("five parts") << QStringLiteral("Souza^Ana^Maria^Dra.^Jr")
                                << QStringList{QStringLiteral("Souza"), QStringLiteral("Ana"), QStringLiteral("Maria"),
                                               QStringLiteral("Dra."), QStringLiteral("Jr")}
                                << QStringLiteral("Ana Maria Souza");
    // Only the group before "=" is used.
    QTest::newRow("ideographic group dropped") << QStringLiteral("Yamada^Tarou=山田^太郎")
                                               << QStringList{QStringLiteral("Yamada"), QStringLiteral("Tarou"), QString(), QString(), QString()}
                                               << QStringLiteral("Tarou Yamada");
    QTest::newRow("family only") << QStringLiteral("ANÔNIMO") << QStringList{QStringLiteral("ANÔNIMO"), QString(), QString(), QString(), QString()}
                                 << QStringLiteral("ANÔNIMO");
}

void tst_DicomBridge::personName()
{
    QFETCH(QString, value);
    QFETCH(QStringList, parts);
    QFETCH(QString, full);
    const PersonName n = PersonName::fromDicom(value);
    QCOMPARE((QStringList{n.family, n.given, n.middle, n.prefix, n.suffix}), parts);
    QCOMPARE(n.fullName(), full);
}

void tst_DicomBridge::decodeDateTime()
{
    // Both the plain and the dotted yyyyMMdd forms are accepted. 29 February 2001 does not exist,
    // dashed one-digit fields are rejected, and an empty string gives an invalid date.
    QCOMPARE(DicomBridge::decodeDate(QStringLiteral("20000229")), QDate(2000, 2, 29));
    QCOMPARE(DicomBridge::decodeDate(QStringLiteral("2000.02.29")), QDate(2000, 2, 29));
    QVERIFY(!DicomBridge::decodeDate(QStringLiteral("20010229")).isValid());
    QVERIFY(!DicomBridge::decodeDate(QStringLiteral("2001-2-3")).isValid());
    QVERIFY(!DicomBridge::decodeDate(QString()).isValid());
    // HHMMSS, HHMM and HH forms are accepted. The fraction is cut to milliseconds, so .123456
    // gives 123, a colon form is also read, and hour 25 or letters give an invalid time.
    QCOMPARE(DicomBridge::decodeTime(QStringLiteral("101500")), QTime(10, 15));
    QCOMPARE(DicomBridge::decodeTime(QStringLiteral("0830")), QTime(8, 30));
    QCOMPARE(DicomBridge::decodeTime(QStringLiteral("07")), QTime(7, 0));
    QCOMPARE(DicomBridge::decodeTime(QStringLiteral("235959.123456")), QTime(23, 59, 59, 123));
    QCOMPARE(DicomBridge::decodeTime(QStringLiteral("10:15:30")), QTime(10, 15, 30));
    QVERIFY(!DicomBridge::decodeTime(QStringLiteral("2500")).isValid());
    QVERIFY(!DicomBridge::decodeTime(QStringLiteral("ab")).isValid());
}

void tst_DicomBridge::dateRange()
{
    // Both ends give "from-to" and equal ends give a single date. A missing end leaves the dash on
    // that side, and no ends give an empty string.
    QCOMPARE(DicomBridge::dateRange(QDate(2025, 1, 2), QDate(2025, 1, 9)), QStringLiteral("20250102-20250109"));
    QCOMPARE(DicomBridge::dateRange(QDate(2025, 1, 2), QDate(2025, 1, 2)), QStringLiteral("20250102"));
    QCOMPARE(DicomBridge::dateRange(QDate(2025, 1, 2), QDate()), QStringLiteral("20250102-"));
    QCOMPARE(DicomBridge::dateRange(QDate(), QDate(2025, 1, 9)), QStringLiteral("-20250109"));
    QCOMPARE(DicomBridge::dateRange(QDate(), QDate()), QString());
}

void tst_DicomBridge::stationSettings()
{
    // Fields are trimmed, so " VL_ESTACAO01 " becomes "VL_ESTACAO01", and the port is parsed from
    // text.
    const WorklistSettings s = WorklistSettings::fromStation(
        {QStringLiteral(" VL_ESTACAO01 "), QStringLiteral("WORKLIST"), QStringLiteral("pacs.local"), QStringLiteral("104")});
    QCOMPARE(s.callingAeTitle, QStringLiteral("VL_ESTACAO01"));
    QCOMPARE(s.calledAeTitle, QStringLiteral("WORKLIST"));
    QCOMPARE(s.host, QStringLiteral("pacs.local"));
    QCOMPARE(s.port, 104);
    QVERIFY(s.missing().isEmpty());
    // The empty called AE title and the non-numeric port "x" are both listed by missing(), in
    // field order and separated by a comma.
    const WorklistSettings partial = WorklistSettings::fromStation({QStringLiteral("VL"), QString(), QStringLiteral("h"), QStringLiteral("x")});
    QCOMPARE(partial.missing(), QStringLiteral("o AE title do worklist, a porta do worklist"));
}

void tst_DicomBridge::queryAll()
{
    DicomBridge bridge;
    QList<WorklistItem> items;
    // A default query has no window and no patient, so all three items come back.
    QVERIFY2(bridge.queryWorklist(peer(m_port), WorklistQuery(), &items), qPrintable(bridge.lastErrorText()));
    QCOMPARE(items.size(), 3);
    // Sorting by patient id gives a fixed order, P100, P192, P300, whatever order the peer
    // returns.
    std::sort(items.begin(), items.end(), [](const WorklistItem &a, const WorklistItem &b) { return a.patientId < b.patientId; });

    const WorklistItem &latin = items.at(0);
    QCOMPARE(latin.patientId, QStringLiteral("P100"));
    QCOMPARE(latin.specificCharacterSet, QStringLiteral("ISO_IR 100"));
    QCOMPARE(latin.patientName.family, QStringLiteral("JOÃO"));
    QCOMPARE(latin.patientName.given, QStringLiteral("DA SILVA"));
    QCOMPARE(latin.patientBirthDate, QDate(1980, 2, 29));
    QCOMPARE(latin.patientSex, QStringLiteral("M"));
    QCOMPARE(latin.accessionNumber, QStringLiteral("ACC100"));
    QCOMPARE(latin.modality, QStringLiteral("ES"));
    QCOMPARE(latin.scheduledDate, m_today);
    QCOMPARE(latin.scheduledTime, QTime(10, 15));
    QCOMPARE(latin.requestedProcedureDescription, QStringLiteral("Colonoscopia com biópsia"));
    // These values come from addStep: "SPS" plus the patient id, the UID suffix 100 taken from the
    // digits of P100, and the fixed referring physician name.
    QCOMPARE(latin.scheduledStepId, QStringLiteral("SPSP100"));
    QCOMPARE(latin.scheduledStationAeTitle, QStringLiteral("VL_ESTACAO"));
    QCOMPARE(latin.studyInstanceUid, QStringLiteral("1.2.826.0.1.3680043.2.1125.100"));
    QCOMPARE(latin.referringPhysician.family, QStringLiteral("MEDICO"));

    const WorklistItem &utf8 = items.at(1);
    QCOMPARE(utf8.specificCharacterSet, QStringLiteral("ISO_IR 192"));
    QCOMPARE(utf8.patientName.family, QStringLiteral("CONCEIÇÃO"));
    QCOMPARE(utf8.patientName.given, QStringLiteral("MARIA"));
    QCOMPARE(utf8.patientName.middle, QStringLiteral("DAS DORES"));
    QCOMPARE(utf8.patientName.fullName(), QStringLiteral("MARIA DAS DORES CONCEIÇÃO"));
    QCOMPARE(utf8.modality, QStringLiteral("US"));  // upper-cased as received in lower case
    QCOMPARE(utf8.scheduledDate, m_today.addDays(1));
    QCOMPARE(utf8.scheduledTime, QTime(8, 30));
    QCOMPARE(utf8.requestedProcedureDescription, QStringLiteral("Ultrassonografia de abdômen"));
    QCOMPARE(utf8.patientSex, QStringLiteral("F"));

    const WorklistItem &plain = items.at(2);
    QCOMPARE(plain.patientName.fullName(), QStringLiteral("JOHN SMITH"));
    // The third item has no character set and still decodes, and its time keeps milliseconds only.
    QCOMPARE(plain.scheduledTime, QTime(23, 59, 59, 123));
    QCOMPARE(plain.modality, QStringLiteral("CT"));
}

void tst_DicomBridge::queryWindowAndPatient_data()
{
    QTest::addColumn<int>("fromDays");
    QTest::addColumn<int>("toDays");
    QTest::addColumn<QString>("patientId");
    QTest::addColumn<QStringList>("found");
    // Offsets are in days from m_today, so -1..2 covers the items today and tomorrow but not the
    // one 30 days ahead.
    QTest::newRow("today and tomorrow") << -1 << 2 << QString() << QStringList{QStringLiteral("P100"), QStringLiteral("P192")};
    QTest::newRow("today only") << 0 << 0 << QString() << QStringList{QStringLiteral("P100")};
    QTest::newRow("record number") << -1 << 2 << QStringLiteral("P192") << QStringList{QStringLiteral("P192")};
    // A matching patient id still needs a date inside the window, so P300 is not found.
    QTest::newRow("record number outside the window") << -1 << 2 << QStringLiteral("P300") << QStringList{};
    QTest::newRow("nothing scheduled") << -30 << -10 << QString() << QStringList{};
}

void tst_DicomBridge::queryWindowAndPatient()
{
    QFETCH(int, fromDays);
    QFETCH(int, toDays);
    QFETCH(QString, patientId);
    QFETCH(QStringList, found);
    WorklistQuery query;
    query.from = m_today.addDays(fromDays);
    query.to = m_today.addDays(toDays);
    query.patientId = patientId;
    DicomBridge bridge;
    QList<WorklistItem> items;
    QVERIFY2(bridge.queryWorklist(peer(m_port), query, &items), qPrintable(bridge.lastErrorText()));
    QStringList ids;
    for (const WorklistItem &item : items)
        ids << item.patientId;
    // Ids are sorted because the expected lists are given sorted.
    ids.sort();
    QCOMPARE(ids, found);
}

void tst_DicomBridge::refusals_data()
{
    QTest::addColumn<QString>("calledAe");
    QTest::addColumn<bool>("deadPort");
    QTest::addColumn<QString>("host");
    // The peer only has a directory for the AE title WORKLIST, so OUTRO must be refused.
    QTest::newRow("unknown called AE title") << QStringLiteral("OUTRO") << false << QStringLiteral("127.0.0.1");
    // freePort returns a port that was just released with nothing listening on it.
    QTest::newRow("nobody listening") << QStringLiteral("WORKLIST") << true << QStringLiteral("127.0.0.1");
    QTest::newRow("incomplete settings") << QStringLiteral("WORKLIST") << false << QString();
}

void tst_DicomBridge::refusals()
{
    QFETCH(QString, calledAe);
    QFETCH(bool, deadPort);
    QFETCH(QString, host);
    // The dead-port row uses a fresh free port, and the other rows use the live peer.
    WorklistSettings s = peer(deadPort ? WorklistPeer::freePort() : m_port);
    s.calledAeTitle = calledAe;
    s.host = host;
    DicomBridge bridge;
    QList<WorklistItem> items;
    // A placeholder item is put in first, so the check below proves that a failed query empties
    // the output list.
    items.append(WorklistItem());
    QVERIFY(!bridge.queryWorklist(s, WorklistQuery(), &items));
    QVERIFY(items.isEmpty());
    // A failure must set both an error number and an error text.
    QVERIFY(bridge.lastErrorNumber() != 0);
    QVERIFY(!bridge.lastErrorText().isEmpty());
}

QTEST_GUILESS_MAIN(tst_DicomBridge)
#include "tst_dicombridge.moc"
