/*
 * Checks the translated string table in three ways: the shipped strings.tsv resource (lookups,
 * every id in all three languages, strict file shape, fragment shape of translations), the st
 * helper that follows the session language, and a regex scanner that finds literal ids in the
 * source tree so that each can be checked for translations. The loader's parsing rules are tested
 * through loadText on small inline tables. Entry numbers combine language and base id as language
 * * LanguageStride + baseId, so one map holds all languages; text(baseId, lang) and entry(number)
 * are two views of it.
 */
#include "app/Session.h"
#include "app/StringTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Names for language indexes 0, 1 and 2, used only in failure messages; their order follows the
// table's columns.
const QStringList LanguageNames = {QStringLiteral("pt"), QStringLiteral("en"), QStringLiteral("es")};

// A base id written as a literal in a call that reads the table.
struct IdUse
{
    // Path relative to the scanned root, so failure messages and the scanner tests use short names
    // such as "report/forms/Bethesda.cpp".
    QString file;
    // One-based line on which the match begins.
    int line = 0;
    int id = 0;
};

// Finds st(N), StringTable::instance().text(N, ...) and x.text(N, ...) / x->text(N, ...)
// in the .cpp and .h files under `root`, and the named ids of StringIds.h
// ("inline constexpr int Name = N;"), which the code uses as st(Str::Name).
QList<IdUse> idUsesUnder(const QString &root)
{
    // Three alternatives with one capture group each: st(N) not preceded by a word character, dot
    // or '>', so qst(9) and x.st(4) are skipped; instance().text(N, with blanks and line breaks
    // allowed between the parts; and any .text( or ->text( whose literal first argument is
    // followed by a comma, so item->text(0) is not taken.
    static const QRegularExpression calls(QStringLiteral(
        R"((?<![\w.>])st\(\s*(\d+)\s*\))"
        R"(|StringTable::instance\(\)\s*\.\s*text\(\s*(\d+))"
        R"(|(?:\.|->)\s*text\(\s*(\d+)\s*,)"));
    // Used only on StringIds.h; a constexpr int in any other file is not an id, as the "a named id
    // elsewhere" row checks.
    static const QRegularExpression named(QStringLiteral(R"(constexpr\s+int\s+\w+\s*=\s*(\d+)\s*;)"));
    QList<IdUse> uses;
    // Only .cpp and .h files are read, in every subfolder, following symbolic links into linked
    // folders.
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // An unreadable file is skipped silently rather than failing the scan.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString code = QString::fromUtf8(file.readAll());
        const bool names = QFileInfo(path).fileName() == QLatin1String("StringIds.h");
        // The pattern is chosen per file: named constants in StringIds.h, table calls everywhere
        // else.
        for (auto m = (names ? named : calls).globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            QString number;
            // Only one alternative can match, so the first non-empty group holds the number; the
            // named pattern has only group 1, and the higher groups are then empty.
            for (int group = 1; group <= 3 && number.isEmpty(); ++group)
                number = match.captured(group);
            const int line = int(QStringView(code).left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
            uses.append({QDir(root).relativeFilePath(path), line, number.toInt()});
        }
    }
    return uses;
}

// Tests each language's entry number, for example 2 * LanguageStride + 100 for id 100 in Spanish,
// and returns the names of the absent ones.
QStringList missingLanguages(const StringTable &table, int baseId)
{
    QStringList missing;
    for (int lang = 0; lang < StringTable::LanguageCount; ++lang)
        if (!table.contains(lang * StringTable::LanguageStride + baseId))
            missing << LanguageNames.at(lang);
    return missing;
}

QString sourceRoot()
{
    // The environment variable, when set, takes priority over the path derived from this file.
    const QString fromEnv = qEnvironmentVariable("VELLUMAR_SOURCE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Run by hand outside CTest: the checkout this file was compiled from.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
}

// Lets the leading-blank rule skip texts without any letter, which are made only of blanks, digits
// or punctuation.
bool hasLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

} // namespace

class TestStringTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shippedLookups_data();
    void shippedLookups();
    void stFollowsSessionLanguage_data();
    void stFollowsSessionLanguage();
    void everyIdInAllLanguages();
    void shippedFileFormat();
    void translationsKeepFragmentShape();
    void codeUsesOnlyKnownIds();

    void scannerFindsCalls_data();
    void scannerFindsCalls();
    void scannerWalksSourceFilesWithLines();

    void loadEscapes_data();
    void loadEscapes();
    void loadCrLfLines();
    void loadSkipsCommentsAndBlankLines();
    void loadRejectsBadId_data();
    void loadRejectsBadId();
    void loadEmptyColumnMeansMissing_data();
    void loadEmptyColumnMeansMissing();
    void loadReplacesPreviousEntries();
    void loadFileMissing();
};

void TestStringTable::shippedLookups_data()
{
    QTest::addColumn<int>("baseId");
    QTest::addColumn<int>("languageIndex");
    QTest::addColumn<QString>("expected");

    QTest::newRow("100 pt") << 100 << 0 << QStringLiteral("Atenção!");
    QTest::newRow("100 en") << 100 << 1 << QStringLiteral("Attention!");
    QTest::newRow("100 es") << 100 << 2 << QStringLiteral("¡Atención!");
    QTest::newRow("177 pt") << 177 << 0 << QStringLiteral("Antes de sair do programa salve ou cancele o exame.");
    QTest::newRow("130 pt") << 130 << 0 << QStringLiteral("Selecione um exame.");
    QTest::newRow("187 pt ends with apostrophe")
        << 187 << 0 << QStringLiteral("Houve um erro com o programa. Comunique este erro '");
    QTest::newRow("1035 pt tool tip") << 1035 << 0 << QStringLiteral("Novo exame");
    QTest::newRow("2262 pt") << 2262 << 0 << QStringLiteral("&Salvar");
    QTest::newRow("2262 en") << 2262 << 1 << QStringLiteral("&Save");
    QTest::newRow("2062 pt") << 2062 << 0 << QStringLiteral("&Novo");
    QTest::newRow("2014 pt quotes") << 2014 << 0 << QStringLiteral("Espaço livre no 'C':");
    QTest::newRow("2075 pt trailing blank")
        << 2075 << 0 << QStringLiteral("Selecione os campos pelos quais o sistema irá procurar exame anterior do paciente. ");
    QTest::newRow("2259 pt leading blank") << 2259 << 0 << QStringLiteral(" não foi encontrada.");
    QTest::newRow("2500 pt") << 2500 << 0 << QStringLiteral("Avaliação da amostra");
    QTest::newRow("2506 pt trailing blank") << 2506 << 0 << QStringLiteral("áreas espessas ");
    QTest::newRow("2515 pt without blank") << 2515 << 0 << QStringLiteral("áreas espessas");
    QTest::newRow("2549 pt") << 2549 << 0 << QStringLiteral("Carcinoma 'In situ' (NIC III) TBS Alto grau");
    QTest::newRow("unknown id") << 4999 << 0 << QString();
    QTest::newRow("unknown id es") << 4999 << 2 << QString();
}

void TestStringTable::shippedLookups()
{
    QFETCH(int, baseId);
    QFETCH(int, languageIndex);
    QFETCH(QString, expected);

    const StringTable &table = StringTable::instance();
    // Entry number of the same text; for English, id 100 is LanguageStride + 100.
    const int entry = languageIndex * StringTable::LanguageStride + baseId;
    QCOMPARE(table.text(baseId, languageIndex), expected);
    QCOMPARE(table.entry(entry), expected);
    // An id without text is absent, and both lookups give an empty string for it rather than
    // failing.
    QCOMPARE(table.contains(entry), !expected.isEmpty());
}

void TestStringTable::stFollowsSessionLanguage_data()
{
    QTest::addColumn<int>("languageIndex");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("save");

    QTest::newRow("pt") << 0 << QStringLiteral("Atenção!") << QStringLiteral("&Salvar");
    QTest::newRow("en") << 1 << QStringLiteral("Attention!") << QStringLiteral("&Save");
    QTest::newRow("es") << 2 << QStringLiteral("¡Atención!") << QStringLiteral("&Guardar");
}

void TestStringTable::stFollowsSessionLanguage()
{
    QFETCH(int, languageIndex);
    QFETCH(QString, title);
    QFETCH(QString, save);

    Session &session = Session::current();
    const int previous = session.languageIndex;
    // Session is shared by every test, so the guard puts the language back on any exit, including
    // a failed QCOMPARE that returns early.
    const auto restore = qScopeGuard([&] { session.languageIndex = previous; });

    session.languageIndex = languageIndex;
    QCOMPARE(st(100), title);
    QCOMPARE(st(2262), save);
    // An unknown id gives an empty text in the session language too.
    QVERIFY(st(4999).isEmpty());
}

void TestStringTable::everyIdInAllLanguages()
{
    const StringTable &table = StringTable::instance();
    // baseIds lists each id once, however many languages it has; requiring 100 keeps an empty
    // table from passing the loop below.
    const QList<int> ids = table.baseIds();
    QVERIFY(ids.contains(100));

    QStringList gaps;
    for (int id : ids) {
        const QStringList missing = missingLanguages(table, id);
        if (!missing.isEmpty())
            gaps << QStringLiteral("%1 (%2)").arg(id).arg(missing.join(QLatin1Char(',')));
    }
    QVERIFY2(gaps.isEmpty(), qPrintable(QStringLiteral("ids missing a language: ") + gaps.join(QStringLiteral("; "))));
}

// The loader keeps the last of two lines with the same id and accepts any byte
// soup; the shipped file is held to a stricter shape so that mistakes show.
void TestStringTable::shippedFileFormat()
{
    QFile file(QStringLiteral(":/strings/strings.tsv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // Stateless decoding of the whole file at once; hasError then reports any invalid byte
    // sequence.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    QVERIFY2(!decoder.hasError(), "strings.tsv is not valid UTF-8");
    QVERIFY2(!bytes.contains('\r'), "strings.tsv must have LF line ends");
    QVERIFY2(bytes.endsWith('\n'), "strings.tsv must end with a line feed");
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "strings.tsv must not start with a byte-order mark");

    QStringList problems;
    int previousId = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        // Only a '#' in the first column makes a comment, matching the loader's rule.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A non-numeric id reads as 0 and so fails the order check below, because previousId
        // starts at 0.
        const int id = fields.first().toInt();
        if (fields.size() != 4)
            problems << QStringLiteral("line %1: %2 columns").arg(n + 1).arg(fields.size());
        // Ids must strictly increase, which also rules out the duplicates that the loader would
        // accept.
        if (id <= previousId)
            problems << QStringLiteral("line %1: id %2 not after %3").arg(n + 1).arg(fields.first()).arg(previousId);
        previousId = id;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

// Many entries are pieces joined with a value at run time ("O exame '" + number
// + "' não foi localizado..."), and captions carry accelerators: a translation
// must keep the blanks and apostrophes at its ends and its ampersand.
void TestStringTable::translationsKeepFragmentShape()
{
    const StringTable &table = StringTable::instance();
    QStringList problems;
    for (int id : table.baseIds()) {
        // Portuguese is the reference; ids with no Portuguese text and absent translations are
        // skipped here, since everyIdInAllLanguages reports gaps.
        const QString pt = table.text(id, 0);
        if (pt.isEmpty())
            continue;
        for (int lang = 1; lang < StringTable::LanguageCount; ++lang) {
            const QString other = table.text(id, lang);
            if (other.isEmpty())
                continue;
            const QString where = QStringLiteral("%1 %2").arg(id).arg(LanguageNames.at(lang));
            if (pt.count(QLatin1Char('&')) != other.count(QLatin1Char('&')))
                problems << where + QStringLiteral(": accelerator");
            if (pt.endsWith(QLatin1Char(' ')) != other.endsWith(QLatin1Char(' ')))
                problems << where + QStringLiteral(": blank at the end");
            // The leading-blank rule applies only when the Portuguese text contains a letter.
            if (hasLetter(pt) && pt.startsWith(QLatin1Char(' ')) != other.startsWith(QLatin1Char(' ')))
                problems << where + QStringLiteral(": blank at the start");
            if (pt.startsWith(QLatin1Char('\'')) != other.startsWith(QLatin1Char('\'')))
                problems << where + QStringLiteral(": apostrophe at the start");
            // A Portuguese text that is a lone apostrophe or ends with " '" opens a quote closed
            // by the next piece, so the translation must end with an apostrophe as well; id 187
            // ends in "erro '".
            const bool ptOpensQuote = pt == QLatin1String("'") || pt.endsWith(QLatin1String(" '"));
            if (ptOpensQuote && !other.endsWith(QLatin1Char('\'')))
                problems << where + QStringLiteral(": apostrophe at the end");
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestStringTable::codeUsesOnlyKnownIds()
{
    // Only the src folder under the checkout root is scanned.
    const QString src = QDir(sourceRoot()).absoluteFilePath(QStringLiteral("src"));
    QVERIFY2(QFileInfo(src).isDir(), qPrintable(QStringLiteral("no source folder at ") + src));

    const QList<IdUse> uses = idUsesUnder(src);
    // The message service takes its default title from the table; finding
    // nothing means the scan looked in the wrong place.
    QVERIFY2(!uses.isEmpty(), qPrintable(QStringLiteral("no table use found under ") + src));

    const StringTable &table = StringTable::instance();
    QStringList problems;
    // Each literal use is checked in all three languages, so an id translated into only some of
    // them is reported with its file and line.
    for (const IdUse &use : uses) {
        const QStringList missing = missingLanguages(table, use.id);
        if (!missing.isEmpty())
            problems << QStringLiteral("%1:%2 id %3 (missing %4)")
                            .arg(use.file).arg(use.line).arg(use.id).arg(missing.join(QLatin1Char(',')));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("ids used in code but not in every language: ")
                                            + problems.join(QStringLiteral("; "))));
}

void TestStringTable::scannerFindsCalls_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("st") << QStringLiteral("box.setText(st(2262));") << QList<int>{2262};
    QTest::newRow("st with blanks") << QStringLiteral("title = st( 100 );") << QList<int>{100};
    QTest::newRow("two on a line") << QStringLiteral("st(130) + st(158)") << QList<int>{130, 158};
    QTest::newRow("instance text") << QStringLiteral("StringTable::instance().text(187, lang)") << QList<int>{187};
    QTest::newRow("instance text on two lines")
        << QStringLiteral("StringTable::instance()\n    .text(2014,\n lang)") << QList<int>{2014};
    QTest::newRow("member text") << QStringLiteral("table.text(2500, 1)") << QList<int>{2500};
    QTest::newRow("pointer text") << QStringLiteral("table->text( 2501 , 2)") << QList<int>{2501};
    // None of these read the table: other function names, a text call whose literal has no comma
    // after it, a text call with no argument, and a member named st.
    QTest::newRow("other calls")
        << QStringLiteral("first(3); cast(100); last(7); item->text(0); label.text(); list.at(5); qst(9); x.st(4);")
        << QList<int>{};
    // Ids held in variables cannot be resolved by the scanner and are not reported.
    QTest::newRow("id in a variable") << QStringLiteral("st(id); table.text(base, lang)") << QList<int>{};
    // Outside StringIds.h the constant definition is ignored, and st(Str::NewCaption) has no
    // literal to capture.
    QTest::newRow("a named id elsewhere") << QStringLiteral("constexpr int Delay = 800; st(Str::NewCaption)") << QList<int>{};
}

void TestStringTable::scannerFindsCalls()
{
    QFETCH(QString, code);
    QFETCH(QList<int>, ids);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name ends in .cpp so that the scanner's file filter picks it up.
    QFile file(dir.filePath(QStringLiteral("Window.cpp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(code.toUtf8());
    file.close();

    QList<int> found;
    for (const IdUse &use : idUsesUnder(dir.path()))
        found << use.id;
    // Ids are found in match order, so the two-per-line row expects 130 before 158.
    QCOMPARE(found, ids);
}

void TestStringTable::scannerWalksSourceFilesWithLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("report/forms")));
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write(QStringLiteral("report/forms/Bethesda.cpp"), "// texts\n\nconst QString s = st(2532);\n");
    // Only the constant's number is matched; the trailing comment quoting "&Novo" plays no part.
    write(QStringLiteral("StringIds.h"), "namespace Str {\ninline constexpr int NewCaption = 2062; // \"&Novo\"\n}\n");
    write(QStringLiteral("Header.h"), "inline QString t() { return st(157); }\n");
    // notes.txt is neither .cpp nor .h, so its st(9) is never read and three files remain.
    write(QStringLiteral("notes.txt"), "st(9)\n");

    // Each file holds exactly one use here, so a map keyed by file keeps every result.
    QMap<QString, QPair<int, int>> byFile;
    for (const IdUse &use : idUsesUnder(dir.path()))
        byFile.insert(use.file, {use.line, use.id});
    QCOMPARE(byFile.size(), 3);
    QCOMPARE(byFile.value(QStringLiteral("report/forms/Bethesda.cpp")), qMakePair(3, 2532));
    QCOMPARE(byFile.value(QStringLiteral("StringIds.h")), qMakePair(2, 2062));
    QCOMPARE(byFile.value(QStringLiteral("Header.h")), qMakePair(1, 157));
}

void TestStringTable::loadEscapes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("line feed") << QStringLiteral(R"(um\ndois)") << QStringLiteral("um\ndois");
    QTest::newRow("two line feeds") << QStringLiteral(R"(erro:\n\n3 - x)") << QStringLiteral("erro:\n\n3 - x");
    QTest::newRow("tab") << QStringLiteral(R"(a\tb)") << QStringLiteral("a\tb");
    QTest::newRow("backslash") << QStringLiteral(R"(C:\\Vellumar)") << QStringLiteral(R"(C:\Vellumar)");
    // Escapes are read left to right, so the doubled backslash is consumed before the n, leaving a
    // backslash followed by n rather than a line feed.
    QTest::newRow("backslash before n") << QStringLiteral(R"(a\\nb)") << QStringLiteral(R"(a\nb)");
    QTest::newRow("carriage return") << QStringLiteral(R"(a\rb)") << QStringLiteral("a\rb");
    // Any other escaped character stands for itself without the backslash.
    QTest::newRow("other escaped character") << QStringLiteral(R"(\q)") << QStringLiteral("q");
    // A backslash with nothing after it is kept as it is.
    QTest::newRow("lone backslash at end") << QStringLiteral("x\\") << QStringLiteral("x\\");
    QTest::newRow("blanks kept") << QStringLiteral("  dois  espaços ") << QStringLiteral("  dois  espaços ");
}

void TestStringTable::loadEscapes()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);

    StringTable table;
    QString error;
    // The same field fills all three language columns of id 7, so each language must decode it the
    // same way.
    QVERIFY2(table.loadText(QStringLiteral("7\t%1\t%1\t%1\n").arg(field), &error), qPrintable(error));
    for (int lang = 0; lang < StringTable::LanguageCount; ++lang)
        QCOMPARE(table.text(7, lang), expected);
}

void TestStringTable::loadCrLfLines()
{
    StringTable table;
    QString error;
    // Lines may end in CR LF and the last one needs no line end; the CR never joins the Spanish
    // text, while blanks before a tab or line end stay in the text.
    QVERIFY2(table.loadText(QStringLiteral("# id\tpt\ten\tes\r\n1\tum\tone\tuno\r\n2\tdois \ttwo \tdos \r\n3\ttrês\tthree\ttres"),
                            &error),
             qPrintable(error));
    QCOMPARE(table.baseIds(), (QList<int>{1, 2, 3}));
    QCOMPARE(table.text(1, 2), QStringLiteral("uno"));
    QCOMPARE(table.text(2, 2), QStringLiteral("dos "));
    QCOMPARE(table.text(3, 1), QStringLiteral("three"));
}

void TestStringTable::loadSkipsCommentsAndBlankLines()
{
    StringTable table;
    QString error;
    // Blank lines, lines of spaces, a lone tab and lines starting with '#' are all skipped,
    // leaving only id 10; count(0) counts the Portuguese entries.
    QVERIFY2(table.loadText(QStringLiteral("# id\tPortuguese\tEnglish\tSpanish\n\n   \n\t\n"
                                           "10\tdez\tten\tdiez\n#11\tonze\televen\tonce\n"),
                            &error),
             qPrintable(error));
    QCOMPARE(table.baseIds(), QList<int>{10});
    QCOMPARE(table.count(0), 1);
    QCOMPARE(table.text(10, 1), QStringLiteral("ten"));
}

void TestStringTable::loadRejectsBadId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");

    // A bad id fails the whole load with an error starting "line N:", where N counts every
    // physical line from 1.
    QTest::newRow("letters") << QStringLiteral("1\ta\tb\tc\nabc\ta\tb\tc\n") << 2;
    QTest::newRow("empty id") << QStringLiteral("\ta\tb\tc\n") << 1;
    QTest::newRow("zero") << QStringLiteral("1\ta\tb\tc\n2\ta\tb\tc\n0\ta\tb\tc\n") << 3;
    QTest::newRow("negative") << QStringLiteral("-5\ta\tb\tc\n") << 1;
    QTest::newRow("a full entry number") << QStringLiteral("5100\tAttention!\n") << 1;
    QTest::newRow("comments and blank lines count")
        << QStringLiteral("# id\r\n\r\n7\ta\tb\tc\r\n# x\r\n12x\ta\r\n") << 5;
    // A '#' after leading blanks does not start a comment, so "  # note" is read as an id and
    // refused.
    QTest::newRow("indented comment is not a comment") << QStringLiteral("1\ta\tb\tc\n  # note\n") << 2;
}

void TestStringTable::loadRejectsBadId()
{
    QFETCH(QString, text);
    QFETCH(int, line);

    StringTable table;
    QString error;
    QVERIFY(!table.loadText(text, &error));
    QVERIFY2(error.startsWith(QStringLiteral("line %1:").arg(line)), qPrintable(error));
    // Passing no error holder does not change the result.
    QVERIFY(!table.loadText(text)); // no error holder: still refused
}

void TestStringTable::loadEmptyColumnMeansMissing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<bool>>("present");

    QTest::newRow("all three") << QStringLiteral("5\tcinco\tfive\tcinco") << QList<bool>{true, true, true};
    QTest::newRow("English empty") << QStringLiteral("5\tcinco\t\tcinco") << QList<bool>{true, false, true};
    QTest::newRow("Portuguese empty") << QStringLiteral("5\t\tfive\tcinco") << QList<bool>{false, true, true};
    QTest::newRow("Spanish empty at end") << QStringLiteral("5\tcinco\tfive\t") << QList<bool>{true, true, false};
    // Missing trailing columns count the same as empty ones.
    QTest::newRow("short line") << QStringLiteral("5\tcinco") << QList<bool>{true, false, false};
    // A single blank is a text, not a missing entry.
    QTest::newRow("blank is a text") << QStringLiteral("5\tcinco\t \tcinco") << QList<bool>{true, true, true};
}

void TestStringTable::loadEmptyColumnMeansMissing()
{
    QFETCH(QString, line);
    QFETCH(QList<bool>, present);

    StringTable table;
    QString error;
    QVERIFY2(table.loadText(line + QLatin1Char('\n'), &error), qPrintable(error));
    QCOMPARE(table.baseIds(), QList<int>{5});
    for (int lang = 0; lang < StringTable::LanguageCount; ++lang) {
        QCOMPARE(table.contains(lang * StringTable::LanguageStride + 5), present.at(lang));
        QCOMPARE(table.count(lang), present.at(lang) ? 1 : 0);
        // A missing language yields an empty text; there is no fallback to another column.
        QCOMPARE(table.text(5, lang).isEmpty(), !present.at(lang));
    }
}

void TestStringTable::loadReplacesPreviousEntries()
{
    StringTable table;
    QVERIFY(table.loadText(QStringLiteral("1\tum\tone\tuno\n2\tdois\ttwo\tdos\n")));
    // Each load clears the table before reading, so only id 3 remains.
    QVERIFY(table.loadText(QStringLiteral("3\ttrês\tthree\ttres\n")));
    QCOMPARE(table.baseIds(), QList<int>{3});
    QVERIFY(!table.contains(1));
    // The English entry of the old id 2 must be gone as well as the Portuguese one of id 1.
    QVERIFY(!table.contains(StringTable::LanguageStride + 2));
}

void TestStringTable::loadFileMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    StringTable table;
    QString error;
    // A missing file fails the load and leaves a non-empty error.
    QVERIFY(!table.loadFile(dir.filePath(QStringLiteral("strings.tsv")), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestStringTable)
#include "tst_stringtable.moc"
