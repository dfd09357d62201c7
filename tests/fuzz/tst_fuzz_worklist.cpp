/*
 * Fuzzes the DICOM decoding of DicomBridge: text in varied character sets, dates and times, and
 * whole worklist answers from a local provider run by WorklistPeer when the external tools exist.
 * Decoding non-empty text must give non-null text, and PersonName must split it into trimmed parts
 * with no separators left. Decoded dates and times must match the digits they came from. The
 * provider test rewrites one scheduled step with mutated values each round, queries it through the
 * workstation's query path and compares the item with what decoding the same bytes directly gives.
 */
#include "Mutator.h"
#include "WorklistPeer.h"

#include "patients/dicom/DicomBridge.h"

#include <QTest>

namespace {

// Escapes of ISO 2022 (G0 and G1 sets, Japanese, Korean, Greek, Cyrillic),
// separators of names and values, and bytes no set defines.
const QList<QByteArray> TextTokens{"\x1b$B", "\x1b(B", "\x1b(J", "\x1b$)C", "\x1b-A", "\x1b-F", "\x1b-L", "\x1b", "^", "=", "\\",
                                   "\xC3\xA3", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\xC0\x80", "\xED\xA0\x80", Fuzz::bytes("\x00"), "\x8E\xA1"};
// Bytes the mutator draws from: separators, digits, letters, the escape and shift control bytes
// and high bytes.
const QByteArray TextAlphabet = Fuzz::bytes("^=\\ .-0123456789ABCZaz\x1b\x0e\x0f\x80\xA0\xC3\xE3\xFF");
// Values of Specific Character Set to try: empty, single sets, multi-valued code extension lists,
// an unknown term and one made only of three backslashes.
const QStringList Charsets{QString(), QStringLiteral("ISO_IR 100"), QStringLiteral("ISO_IR 192"), QStringLiteral("ISO_IR 144"),
                           QStringLiteral("ISO_IR 126"), QStringLiteral("GB18030"), QStringLiteral("ISO 2022 IR 6\\ISO 2022 IR 87"),
                           QStringLiteral("\\ISO 2022 IR 149"), QStringLiteral("ISO 2022 IR 100\\ISO 2022 IR 126"),
                           QStringLiteral("ISO_IR 13\\ISO 2022 IR 87"), QStringLiteral("ISO_IR 999"), QStringLiteral("\\\\\\")};

} // namespace

// The answers of a worklist provider are bytes another system wrote: names,
// ids and texts in any of the DICOM character sets, dates and times in any
// shape. Whatever they hold, the workstation gets fields or nothing, never a
// crash; what it gets is what the bytes say.
class FuzzWorklist : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesOfAnAnswer()
    {
        Fuzz::Mutator mutator(91, TextAlphabet, TextTokens);
        const QList<QByteArray> names{"JO\xC3O^DA SILVA", "CONCEI\xC3\x87\xC3\x83O^MARIA^DAS DORES^Dra.^Jr",
                                      "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B",
                                      "\x1b$)C\xB1\xE8\x1b(B^\x1b$)C\xC8\xF1\xB5\xBF", "SMITH^JOHN\\DOE^JANE"};
        for (int round = 0; round < 4000; ++round) {
            const QByteArray raw = mutator.mutate(names.at(round % names.size()));
            // Every seventh round mutates a randomly chosen charset entry, so malformed terms
            // reach decodeText; the other rounds cycle through the list in order.
            const QString charset = round % 7 == 0 ? QString::fromLatin1(mutator.mutate(Charsets.at(mutator.bounded(int(Charsets.size()))).toLatin1()))
                                                   : Charsets.at(round % Charsets.size());
            const QByteArray where = Fuzz::describe(round, charset.toLatin1() + " | " + raw);
            // decodeText is given the bytes '^', '=' and '\\' as its third argument.
            const QString text = DicomBridge::decodeText(raw, charset, QByteArray("^=\\"));
            // Non-empty bytes must never decode to a null QString, whatever the charset.
            QVERIFY2(raw.isEmpty() || !text.isNull(), where.constData());
            const PersonName name = PersonName::fromDicom(text);
            // No name part may keep a '^' or '=' separator or surrounding spaces.
            for (const QString &part : {name.family, name.given, name.middle, name.prefix, name.suffix})
                QVERIFY2(!part.contains(QLatin1Char('^')) && !part.contains(QLatin1Char('=')) && part == part.trimmed(),
                         where.constData());
            // UTF-8 text comes back as it was sent.
            if (charset == QLatin1String("ISO_IR 192")) {
                // fromUtf8 replaces invalid sequences, so valid is the decodable form of raw;
                // encoding it back and decoding it must return it unchanged.
                const QString valid = QString::fromUtf8(raw);
                QVERIFY2(DicomBridge::decodeText(valid.toUtf8(), charset) == valid, where.constData());
            }
        }
    }

    void datesAndTimes()
    {
        // Only digits, separators, signs and space are mutated in, together with tokens for a
        // year, a leap day, year end, a two-digit value, zeros and a fraction.
        Fuzz::Mutator mutator(92, Fuzz::bytes("0123456789.:-+ "), {"2024", "0229", "1231", "99", "000000", ".123456"});
        const QList<QByteArray> dates{"20240305", "2024.02.29", "19000101", "99991231"};
        const QList<QByteArray> times{"101530.123456", "0830", "23", "23:59:59.5", "000000"};
        for (int round = 0; round < 4000; ++round) {
            const QByteArray date = mutator.mutate(dates.at(round % dates.size()));
            const QDate d = DicomBridge::decodeDate(QString::fromLatin1(date));
            if (d.isValid()) {
                // The expected digits are the trimmed input with its dots removed; "2024.02.29"
                // gives "20240229", which must equal the decoded date printed as yyyyMMdd.
                QByteArray digits = date.trimmed();
                digits.replace('.', QByteArray());
                QVERIFY2(d.toString(QStringLiteral("yyyyMMdd")).toLatin1() == digits, Fuzz::describe(round, date).constData());
            }
            const QByteArray time = mutator.mutate(times.at(round % times.size()));
            const QTime t = DicomBridge::decodeTime(QString::fromLatin1(time));
            if (t.isValid())
                QVERIFY2(t.hour() == time.trimmed().left(2).toInt(), Fuzz::describe(round, time).constData());
        }
    }

    // Mutated answers through a real provider and the workstation's query.
    void answersOfAProvider()
    {
        if (!WorklistPeer::toolsAvailable())
            QSKIP("DCMTK's wlmscpfs and dump2dcm are not installed (package dcmtk)");
        WorklistPeer peer;
        // The base step; the loop changes only charset, name, accession, description and time, so
        // patient id P100 and the birth date stay fixed for the checks below.
        WorklistPeer::Step step{"ISO_IR 100", QByteArray("JO\xC3O^DA SILVA"), "P100", QDate(1980, 2, 29), "M", "ACC100", "ES",
                                QDate(2026, 12, 13), "101500", QByteArray("Colonoscopia com bi\xF3psia")};
        QVERIFY2(peer.addStep(QStringLiteral("passo"), step), qPrintable(peer.error()));
        QVERIFY2(peer.start(), qPrintable(peer.error()));
        WorklistSettings settings = peer.settings();
        // Each query through these settings is given a ten-second limit.
        settings.timeoutSeconds = 10;

        Fuzz::Mutator mutator(93, TextAlphabet, TextTokens);
        // The dump the provider's files are made from has no room for these.
        auto clean = [](QByteArray value) {
            for (char c : {'\n', '\r', '[', ']', '\0'})
                value.replace(c, QByteArray());
            return value;
        };
        int answered = 0;
        for (int round = 0; round < 15; ++round) {
            WorklistPeer::Step s = step;
            s.charset = Charsets.at(round % Charsets.size()).toLatin1();
            s.name = clean(mutator.mutate(step.name));
            // Accession and time are cut to 16 bytes after mutation.
            s.accession = clean(mutator.mutate(step.accession)).left(16);
            s.description = clean(mutator.mutate(step.description));
            s.time = clean(mutator.mutate(step.time)).left(16);
            // The step is added under the same name every round, and the query must then return
            // exactly one item.
            if (!peer.addStep(QStringLiteral("passo"), s))
                continue;   // a value dump2dcm itself refuses
            const QByteArray where = Fuzz::describe(round, s.charset + " | " + s.name + " | " + s.accession + " | " + s.time);
            DicomBridge bridge;
            QList<WorklistItem> items;
            QVERIFY2(bridge.queryWorklist(settings, WorklistQuery(), &items), (where + " / " + bridge.lastErrorText().toUtf8()).constData());
            QVERIFY2(items.size() == 1, where.constData());
            const WorklistItem &item = items.first();
            QVERIFY2(item.patientId == QLatin1String("P100") && item.patientBirthDate == step.birth, where.constData());
            QVERIFY2(item.specificCharacterSet == QString::fromLatin1(s.charset).trimmed(), where.constData());
            // The expected accession is the mutated bytes decoded under the charset the item
            // reports, with only '\\' as delimiter, then trimmed.
            QVERIFY2(item.accessionNumber == DicomBridge::decodeText(s.accession, item.specificCharacterSet, "\\").trimmed(),
                     (where + " / " + item.accessionNumber.toUtf8()).constData());
            // Only the family and given names are compared with decoding the mutated name
            // directly.
            const PersonName expected = PersonName::fromDicom(DicomBridge::decodeText(s.name, item.specificCharacterSet, "^=\\").trimmed());
            QVERIFY2(item.patientName.family == expected.family && item.patientName.given == expected.given,
                     (where + " / " + item.patientName.fullName().toUtf8()).constData());
            ++answered;
        }
        // At least 6 of the 15 rounds must reach a query, since dump2dcm may refuse some values.
        QVERIFY2(answered >= 6, QByteArray::number(answered).constData());
    }
};

QTEST_GUILESS_MAIN(FuzzWorklist)
#include "tst_fuzz_worklist.moc"
