/*
 * Feeds deterministically mutated INI files to IniFile and ConfigReader, writing each round's
 * bytes to a temporary file first. Each slot uses a fixed Mutator seed, so the round number that
 * Fuzz::describe puts in a failure message reproduces the input. iniFiles checks that listed keys
 * are found, that a saved copy reloads with the same lines and encoding, and that setting one
 * value leaves the others alone. startupConfiguration checks that ConfigReader either refuses with
 * an error number and text, or yields a connection string and normalised folder values.
 */
#include "Mutator.h"

#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"
#include "components/datalibrary/IniFile.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The first two seeds are start-up files carrying MainConnectionString, and only they are mutated
// by startupConfiguration.
const QList<QByteArray> IniSeeds{
    "; Vellumar\r\n[Vellumar]\r\nMainConnectionString=\"Provider=SQLite;Data Source=/srv/v/clinica.db\"\r\n"
    "LocalConnectionString=\"Provider=SQLite;Data Source=/srv/v/local.db\"\r\nImagesFolder=/srv/v/Imagens\r\n"
    "PdfFolder=/srv/v/PDF/\r\nAudioFolder=C:\\Vellumar\\Audio\r\nPanelLayoutsFolder='/srv/v/Preferidos'\r\nSessionLoginNumber=7\r\n",
    "MainConnectionString=Provider=PostgreSQL;Host=db.clinica.lan;Port=5432;Database=vellumar;User ID=vl;Password=a,b=c\n"
    "# antes de qualquer seção\n\n[General]\nPageLayoutsFolder = \\\\servidor\\layouts \nVideoFolder=\n",
    "\xEF\xBB\xBF[Parameters]\nOutput File=/tmp/laudo.pdf\nUse Default Title=1\n[OutputFile]\nFile Name=laudo\n",
    "[PDF]\r\nT\xEDtulo=Relat\xF3rio\r\n  Autor = \"Cl\xEDnica S\xE3o Jos\xE9\"  \r\n;coment\xE1rio\r\n[vazio]\r\n",
};
const QByteArray Alphabet = Fuzz::bytes("[]=;#\"' \t\r\n\\/:.,0123456789ABCDEFaz\xC3\xA9\xE9\x81\x00\xFF");
// Tokens are inserted whole or replace a number in the input, reaching forms that single alphabet
// bytes seldom spell.
const QList<QByteArray> Tokens{"[Vellumar]", "[]", "MainConnectionString=", "ImagesFolder=", "==", "\"\"", "''", "\r\n", "\n",
                               "\xEF\xBB\xBF", "\x9D", "\xC3\x28"};

} // namespace

// INI files written by people and other programs (the start-up file, the PDF
// printer's files): a mutated file is read, keeps its lines when written back
// and gives its values again; the start-up values keep their rules.
class FuzzIni : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iniFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("arquivo.ini"));
        const QString copy = dir.filePath(QStringLiteral("copia.ini"));
        Fuzz::Mutator mutator(81, Alphabet, Tokens);
        for (int round = 0; round < 300; ++round) {
            // Cycles through all four seeds, each given one to eight edits.
            const QByteArray input = mutator.mutate(IniSeeds.at(round % IniSeeds.size()));
            const QByteArray where = Fuzz::describe(round, input);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(input);
            file.close();

            IniFile ini;
            QVERIFY2(ini.load(path), where.constData());
            // Every key listed is found, in every section listed.
            const QStringList sections = ini.sections();
            for (const QString &section : sections) {
                for (const QString &key : ini.keys(section))
                    QVERIFY2(ini.contains(section, key), (where + " / " + section.toUtf8() + "/" + key.toUtf8()).constData());
            }

            // Written back untouched, it reads as the same lines.
            QFile::remove(copy);
            // Saving may fail on a mutated file; if it does, an error text must be set and no copy
            // may be left behind.
            if (ini.saveAs(copy)) {
                IniFile back;
                QVERIFY2(back.load(copy), where.constData());
                QVERIFY2(back.lines() == ini.lines() && back.encoding() == ini.encoding(), where.constData());
            } else {
                QVERIFY2(!ini.lastErrorText().isEmpty() && !QFile::exists(copy), where.constData());
            }

            // A value written to the first key (or a new one) is read back, and
            // no other key changes.
            const QString section = sections.value(0, QStringLiteral("Novo"));
            // With no sections, a new section "Novo" and key "Chave" are written instead.
            const QString key = ini.keys(section).value(0, QStringLiteral("Chave"));
            QHash<QString, QString> others;
            for (const QString &s : sections) {
                for (const QString &k : ini.keys(s)) {
                    // Names compare case-insensitively, so the key being set is excluded whatever
                    // its spelling; the others are keyed as lower-case section and key joined by a
                    // newline, then split apart again below.
                    if (!(s.compare(section, Qt::CaseInsensitive) == 0 && k.compare(key, Qt::CaseInsensitive) == 0))
                        others.insert(s.toLower() + QLatin1Char('\n') + k.toLower(), ini.value(s, k));
                }
            }
            ini.setValue(section, key, QStringLiteral("/srv/v/novo"));
            QVERIFY2(ini.value(section, key) == QStringLiteral("/srv/v/novo"), (where + " / " + section.toUtf8() + "/" + key.toUtf8()).constData());
            for (auto it = others.cbegin(); it != others.cend(); ++it) {
                const QStringList sk = it.key().split(QLatin1Char('\n'));
                QVERIFY2(ini.value(sk.at(0), sk.at(1)) == it.value(), (where + " / " + it.key().toUtf8()).constData());
            }
        }
    }

    void startupConfiguration()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vellumar.ini"));
        Fuzz::Mutator mutator(82, Alphabet, Tokens);
        int loaded = 0;
        for (int round = 0; round < 400; ++round) {
            // Mutates only the two start-up seeds, so inputs start from files that carry
            // MainConnectionString.
            const QByteArray input = mutator.mutate(IniSeeds.at(round % 2));
            const QByteArray where = Fuzz::describe(round, input);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(input);
            file.close();

            ConfigReader config;
            if (!config.load(path)) {
                QVERIFY2(config.lastErrorNumber() != 0 && !config.lastErrorText().isEmpty(), where.constData());
                continue;
            }
            ++loaded;
            QVERIFY2(!config.value(ConfigKeys::MainConnectionString).isEmpty(), where.constData());
            for (const ConfigKey &folder : ConfigKeys::folders()) {
                const QString value = config.value(folder);
                // A loaded folder value is either empty or ends in '/' with no backslash; for
                // example, C:\Vellumar\Audio from the first seed may only come back empty or with
                // forward slashes and a trailing '/'.
                QVERIFY2(value.isEmpty() || (value.endsWith(QLatin1Char('/')) && !value.contains(QLatin1Char('\\'))),
                         (where + " / " + value.toUtf8()).constData());
            }
        }
        // More than 50 of the 400 rounds must load, so the value checks run often rather than
        // being skipped by refusals.
        QVERIFY2(loaded > 50, QByteArray::number(loaded).constData());
    }
};

QTEST_GUILESS_MAIN(FuzzIni)
#include "tst_fuzz_ini.moc"
