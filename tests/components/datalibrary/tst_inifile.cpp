/*
 * Checks IniFile, a reader and editor of INI files that leaves the bytes of every line it does not
 * touch as they were. read and missingFile test lookups through the static IniFile::read, which
 * returns a default when the section or key is absent, and through an instance's value and
 * contains. write, unchangedRoundTrip and listsAndRemove check that setValue, removeKey, save and
 * saveAs change only the lines they must. saveFailures and windows1252Table cover the two
 * encodings a file may use, UTF-8 and Windows-1252, and text that has no Windows-1252 form. Each
 * test writes raw bytes into a QTemporaryDir and reads the file back as raw bytes.
 */
#include "components/datalibrary/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the bytes exactly as given, with no text conversion, so line endings and encodings reach
// IniFile untouched.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A marker stands in for a file that cannot be opened, so a missing file never compares equal to
// an expected empty file.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // One file with a leading comment, CRLF endings and two sections that both hold Versao, so
        // a lookup must stay inside the section it was asked for.
        const QByteArray versao = "; servidor\r\n[Vellumar]\r\nVersao=5.1.0\r\n\r\n[Outro]\r\nVersao=9\r\n";
        QTest::newRow("version file") << versao << QStringLiteral("Vellumar") << QStringLiteral("Versao") << QStringLiteral("5.1.0");
        // Section and key names match without regard to case.
        QTest::newRow("section and key without case") << versao << QStringLiteral("VELLUMAR") << QStringLiteral("versao") << QStringLiteral("5.1.0");
        QTest::newRow("other section") << versao << QStringLiteral("outro") << QStringLiteral("Versao") << QStringLiteral("9");
        // Every row passes 4.1.0 as the default to read, so an expected 4.1.0 means the key was
        // not found.
        QTest::newRow("missing key") << versao << QStringLiteral("Vellumar") << QStringLiteral("Build") << QStringLiteral("4.1.0");
        QTest::newRow("missing section") << versao << QStringLiteral("Nenhuma") << QStringLiteral("Versao") << QStringLiteral("4.1.0");
        // A key that is present with an empty value gives an empty string, not the default.
        QTest::newRow("empty value is not the default") << QByteArray("[Vellumar]\nVersao=\n") << QStringLiteral("Vellumar") << QStringLiteral("Versao") << QString();
        // Blanks are dropped around and inside the brackets and around "=", so "[ X ]" names
        // section X.
        QTest::newRow("blanks trimmed") << QByteArray("  [ Vellumar ]  \n  Versao  =  5.0.9  \n") << QStringLiteral("Vellumar") << QStringLiteral("Versao") << QStringLiteral("5.0.9");
        // Surrounding double quotes are removed from the value, and a key containing a space is
        // matched whole.
        QTest::newRow("quotes dropped") << QByteArray("[PARAMETERS]\nOutput File=\"/srv/pdf/26000001CP_01.pdf\"\n") << QStringLiteral("Parameters")
                                        << QStringLiteral("output file") << QStringLiteral("/srv/pdf/26000001CP_01.pdf");
        // Only the first "=" splits the key from the value, so "a=b;c=d" comes back intact, ";"
        // included.
        QTest::newRow("equals in value") << QByteArray("[A]\nConversion Parameters=a=b;c=d\n") << QStringLiteral("A") << QStringLiteral("Conversion Parameters") << QStringLiteral("a=b;c=d");
        // Lines starting with ";" or "#" are comments, so neither commented key is found.
        QTest::newRow("commented key") << QByteArray("[Vellumar]\n;Versao=1.0\n#Versao=2.0\n") << QStringLiteral("Vellumar") << QStringLiteral("Versao") << QStringLiteral("4.1.0");
        // A key written before the first section header is not found in the section that follows
        // it.
        QTest::newRow("key before any section") << QByteArray("Versao=3\n[Vellumar]\n") << QStringLiteral("Vellumar") << QStringLiteral("Versao") << QStringLiteral("4.1.0");
        // When a key appears twice, differing only in case, the first one wins.
        QTest::newRow("first of two keys") << QByteArray("[V]\nK=1\nk=2\n") << QStringLiteral("V") << QStringLiteral("K") << QStringLiteral("1");
        // A UTF-8 byte-order mark is skipped, and the section name with non-ASCII letters still
        // matches without regard to case.
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF[Configuração]\nPasta=Relatórios\n") << QStringLiteral("CONFIGURAÇÃO")
                                        << QStringLiteral("Pasta") << QStringLiteral("Relatórios");
        // Without a BOM, bytes that are not valid UTF-8 make the file read as Windows-1252, and
        // its high bytes must give the expected characters.
        QTest::newRow("windows-1252") << QByteArray("[Configura\xE7\xE3o]\r\nPasta=C:\\Relat\xF3rios \x80 \x93ok\x94\r\n") << QStringLiteral("Configuração")
                                      << QStringLiteral("Pasta") << QStringLiteral("C:\\Relatórios € “ok”");
        // An empty file has no sections, so the default comes back.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("Vellumar") << QStringLiteral("Versao") << QStringLiteral("4.1.0");
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Versao.ini"));
        QVERIFY(writeBytes(path, content));
        // The static read and an instance loaded from the same path must give the same answer.
        QCOMPARE(IniFile::read(path, section, key, QStringLiteral("4.1.0")), expected);
        IniFile ini(path);
        QVERIFY(ini.exists());
        // Loading an existing file is not an error, even when the key asked for is missing.
        QVERIFY(!ini.hasError());
        // contains must be true exactly when read returned something other than the 4.1.0 default.
        QCOMPARE(ini.contains(section, key), expected != QLatin1String("4.1.0"));
    }

    void missingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Versao.ini"));
        QCOMPARE(IniFile::read(path, QStringLiteral("Vellumar"), QStringLiteral("Versao"), QStringLiteral("4.1.0")), QStringLiteral("4.1.0"));
        IniFile ini;
        // load fails on a missing path and sets the error, but the object stays usable for
        // writing.
        QVERIFY(!ini.load(path));
        QVERIFY(!ini.exists());
        QVERIFY(ini.hasError());
        // With nothing loaded, value falls back to its third argument.
        QCOMPARE(ini.value(QStringLiteral("Vellumar"), QStringLiteral("Versao"), QStringLiteral("x")), QStringLiteral("x"));
        // Writing creates it.
        ini.setValue(QStringLiteral("Vellumar"), QStringLiteral("Versao"), QStringLiteral("5.0.14"));
        QVERIFY2(ini.save(), qPrintable(ini.lastErrorText()));
        // A file created from nothing gets bare LF endings and no BOM.
        QCOMPARE(readBytes(path), QByteArray("[Vellumar]\nVersao=5.0.14\n"));
    }

    // Only the written key's line changes; everything else keeps its bytes.
    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // A CRLF file with comments, a blank line between sections and blanks around "=" in its
        // last section; every expected result below is this text with only the touched line
        // changed or added.
        const QByteArray pdf = "; PDF995 settings\r\n[Parameters]\r\nOutput File=C:\\old.pdf\r\nAutoLaunch=1\r\n\r\n; tail comment\r\n[Other]\r\nx = 1\r\n";
        QTest::newRow("replace keeps the rest") << pdf << QStringLiteral("PARAMETERS") << QStringLiteral("output file") << QStringLiteral("/srv/pdf/26000001CP_01.pdf")
            << QByteArray("; PDF995 settings\r\n[Parameters]\r\nOutput File=/srv/pdf/26000001CP_01.pdf\r\nAutoLaunch=1\r\n\r\n; tail comment\r\n[Other]\r\nx = 1\r\n");
        // The replaced line keeps its key spelling and the blanks around "=", so "x = 1" becomes
        // "x = 2" although the key was given as X.
        QTest::newRow("replace keeps blanks around =") << pdf << QStringLiteral("Other") << QStringLiteral("X") << QStringLiteral("2")
            << QByteArray("; PDF995 settings\r\n[Parameters]\r\nOutput File=C:\\old.pdf\r\nAutoLaunch=1\r\n\r\n; tail comment\r\n[Other]\r\nx = 2\r\n");
        // A new key goes after the section's last key, ahead of the blank line before the next
        // section, and takes the file's CRLF ending.
        QTest::newRow("new key before the blank line") << pdf << QStringLiteral("Parameters") << QStringLiteral("Conversion Parameters") << QStringLiteral("a=b")
            << QByteArray("; PDF995 settings\r\n[Parameters]\r\nOutput File=C:\\old.pdf\r\nAutoLaunch=1\r\nConversion Parameters=a=b\r\n\r\n; tail comment\r\n[Other]\r\nx = 1\r\n");
        // A section that does not exist is appended at the end of the file, header first.
        QTest::newRow("new section at the end") << pdf << QStringLiteral("Vellumar") << QStringLiteral("Versao") << QStringLiteral("5.0.14")
            << pdf + QByteArray("[Vellumar]\r\nVersao=5.0.14\r\n");
        // When the last line has no newline, replacing its value adds none.
        QTest::newRow("no final newline kept") << QByteArray("[A]\nk=1") << QStringLiteral("A") << QStringLiteral("k") << QStringLiteral("2")
            << QByteArray("[A]\nk=2");
        // An empty section still takes the new key right after its header, and "a" finds section
        // A.
        QTest::newRow("key in an empty section") << QByteArray("[A]\n[B]\nk=1\n") << QStringLiteral("a") << QStringLiteral("n") << QStringLiteral("v")
            << QByteArray("[A]\nn=v\n[B]\nk=1\n");
        // A commented-out key is not a key: the new line is added after it and the comment stays.
        QTest::newRow("commented key is not replaced") << QByteArray("[A]\n;k=old\n") << QStringLiteral("A") << QStringLiteral("k") << QStringLiteral("new")
            << QByteArray("[A]\n;k=old\nk=new\n");
        // A file that starts with a BOM is written back as UTF-8, BOM included.
        QTest::newRow("utf-8 stays utf-8") << QByteArray("\xEF\xBB\xBF[Geral]\nNome=Jo\xC3\xA3o\n") << QStringLiteral("Geral") << QStringLiteral("Nome") << QStringLiteral("Sant'Ana Çé")
            << QByteArray("\xEF\xBB\xBF[Geral]\nNome=Sant'Ana \xC3\x87\xC3\xA9\n");
        // A Windows-1252 file is written back in that encoding, and the untouched key's high byte
        // is kept as it was.
        QTest::newRow("windows-1252 stays windows-1252") << QByteArray("[Geral]\r\nNome=Jo\xE3o\r\nPasta=Relat\xF3rios\r\n") << QStringLiteral("Geral") << QStringLiteral("Nome")
            << QStringLiteral("Conceição € 2")
            << QByteArray("[Geral]\r\nNome=Concei\xE7\xE3o \x80 2\r\nPasta=Relat\xF3rios\r\n");
    }
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pdf995.ini"));
        QVERIFY(writeBytes(path, before));
        IniFile ini(path);
        ini.setValue(section, key, value);
        // setValue is visible through value before any save.
        QCOMPARE(ini.value(section, key), value);
        QVERIFY2(ini.save(), qPrintable(ini.lastErrorText()));
        QCOMPARE(readBytes(path), after);
        // Read back through a fresh load.
        QCOMPARE(IniFile::read(path, section, key), value);
    }

    void unchangedRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A ";" after a value and a line of only blanks must both come back byte for byte.
        QTest::newRow("crlf with comments") << QByteArray("; c\r\n\r\n[A]\r\nk=v ; not a comment\r\n  \r\n[B]\r\n");
        QTest::newRow("lf, no final newline") << QByteArray("[A]\nk=v");
        QTest::newRow("windows-1252") << QByteArray("[A]\nk=\xE7\x81\x8D\n");
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[A]\n");
        // Lines that are neither a section, a key nor a comment, such as "[A" with no closing
        // bracket, a bare "k" or a line starting with "=", are kept rather than dropped.
        QTest::newRow("garbage lines") << QByteArray("no section here\n[A\nk\n=v\n");
    }
    void unchangedRoundTrip()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        const QString copy = dir.filePath(QStringLiteral("b.ini"));
        QVERIFY(writeBytes(path, content));
        IniFile ini(path);
        // saveAs with no edits must reproduce the input exactly, and afterwards the object points
        // at the new path.
        QVERIFY(ini.saveAs(copy));
        QCOMPARE(readBytes(copy), content);
        QCOMPARE(ini.path(), copy);
    }

    void listsAndRemove()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        // Section A appears twice, as "A" and "a", k appears in two cases, and ";c=0" is a
        // comment.
        QVERIFY(writeBytes(path, "[A]\nk=1\n;c=0\nK=2\nj=3\n[b]\n[a]\nz=4\n"));
        IniFile ini(path);
        // Each section is listed once, in the spelling first seen; keys merges both copies of A,
        // skips the comment and the second spelling of k, giving k, j, z.
        QCOMPARE(ini.sections(), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
        QCOMPARE(ini.keys(QStringLiteral("a")), (QStringList{QStringLiteral("k"), QStringLiteral("j"), QStringLiteral("z")}));
        QCOMPARE(ini.value(QStringLiteral("a"), QStringLiteral("z")), QStringLiteral("4"));   // a repeated section still counts
        // removeKey matches without regard to case and returns false once the key is gone.
        QVERIFY(ini.removeKey(QStringLiteral("A"), QStringLiteral("J")));
        QVERIFY(!ini.removeKey(QStringLiteral("A"), QStringLiteral("J")));
        QVERIFY(ini.save());
        // Only the j=3 line is removed; the K=2 line stays, since it was never the key returned.
        QCOMPARE(readBytes(path), QByteArray("[A]\nk=1\n;c=0\nK=2\n[b]\n[a]\nz=4\n"));
    }

    // A character with no Windows-1252 byte is refused, and the file keeps its old bytes.
    void saveFailures()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        const QByteArray content("[A]\nk=Jo\xE3o\n");
        QVERIFY(writeBytes(path, content));
        IniFile ini(path);
        // The lone high byte in the value makes the file load as Windows-1252.
        QCOMPARE(ini.encoding(), IniFile::Encoding::Windows1252);
        ini.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("日本"));
        QVERIFY(!ini.save());
        QVERIFY(ini.hasError());
        QCOMPARE(readBytes(path), content);
        // Once the encoding is switched to UTF-8 the same value saves, and the file is written
        // without a BOM.
        ini.setEncoding(IniFile::Encoding::Utf8);
        QVERIFY(ini.save());
        QCOMPARE(readBytes(path), QByteArray("[A]\nk=\xE6\x97\xA5\xE6\x9C\xAC\n"));

        IniFile elsewhere;
        elsewhere.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY(!elsewhere.save());                                   // no path
        // A folder that does not exist makes saveAs fail and leaves a message.
        QVERIFY(!elsewhere.saveAs(dir.filePath(QStringLiteral("no/such/folder/a.ini"))));
        QVERIFY(!elsewhere.lastErrorText().isEmpty());
    }

    void windows1252Table()
    {
        // Every byte value from 0 to 255 once, in order, so text.at(i) is the decoding of byte i.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = IniFile::decodeWindows1252(all);
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0x9F), QChar(0x0178));
        QCOMPARE(text.at(0xE7), QChar(0x00E7));
        QByteArray back;
        // Encoding the decoded text gives the same 256 bytes back, so no two bytes share one
        // character.
        QVERIFY(IniFile::encodeWindows1252(text, &back));
        QCOMPARE(back, all);
        // A character with no entry in the table makes encodeWindows1252 return false.
        QVERIFY(!IniFile::encodeWindows1252(QStringLiteral("Ω"), &back));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
