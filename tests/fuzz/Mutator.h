#pragma once

// Seeded mutations of real inputs for the parser fuzz tests: every run makes
// the same inputs, so a failing round is found again by its number.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace Fuzz {

// Every byte of a literal, NULs included, without counting them by hand.
template<qsizetype N>
QByteArray bytes(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

class Mutator
{
public:
    // `alphabet`: single bytes worth inserting; `tokens`: whole words of the
    // format (element names, attribute values, escapes) that a byte at a time
    // would seldom spell.
    Mutator(quint32 seed, const QByteArray &alphabet, const QList<QByteArray> &tokens = {})
        : m_random(seed), m_alphabet(alphabet), m_tokens(tokens)
    {
    }

    QRandomGenerator &random() { return m_random; }
    int bounded(int n) { return n > 0 ? int(m_random.bounded(n)) : 0; }

    QByteArray mutate(QByteArray input)
    {
        const int edits = 1 + bounded(8);
        for (int e = 0; e < edits; ++e) {
            const int at = bounded(int(input.size()) + 1);
            switch (bounded(m_tokens.isEmpty() ? 5 : 8)) {
            case 0:
                if (at < input.size())
                    input[at] = byte();
                break;
            case 1:
                input.insert(at, byte());
                break;
            case 2:
                input.remove(at, 1 + bounded(16));
                break;
            case 3:
                // Seldom: truncation ends most inputs before their interesting parts.
                if (bounded(4) == 0)
                    input.truncate(at);
                break;
            case 4: {
                // A slice of the input again somewhere else: repeated elements and lines.
                const int from = bounded(int(input.size()));
                const QByteArray slice = input.mid(from, 1 + bounded(40));
                input.insert(bounded(int(input.size()) + 1), slice);
                break;
            }
            case 5: {
                // A number of the input (a size, an id, a flag) becomes a token.
                int from = at;
                while (from > 0 && isNumeric(input.at(from - 1)))
                    --from;
                int to = at;
                while (to < input.size() && isNumeric(input.at(to)))
                    ++to;
                input.replace(from, to - from, m_tokens.at(bounded(int(m_tokens.size()))));
                break;
            }
            default:
                input.insert(at, m_tokens.at(bounded(int(m_tokens.size()))));
                break;
            }
        }
        return input;
    }

private:
    char byte() { return m_alphabet.at(bounded(int(m_alphabet.size()))); }
    static bool isNumeric(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

    QRandomGenerator m_random;
    QByteArray m_alphabet;
    QList<QByteArray> m_tokens;
};

inline QString sourcePath(const QString &relative)
{
    return qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QLatin1Char('/') + relative;
}

// The contents of the files under a folder of the source tree whose names
// match, in a stable order.
inline QList<QByteArray> seedFiles(const QString &folder, const QStringList &patterns)
{
    QStringList paths;
    QDirIterator it(sourcePath(folder), patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    QList<QByteArray> seeds;
    for (const QString &path : std::as_const(paths)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            seeds << f.readAll();
    }
    return seeds;
}

// How a failing input is shown: the round that made it and its bytes.
inline QByteArray describe(int round, const QByteArray &input)
{
    return "round " + QByteArray::number(round) + ": " + input.left(600).toPercentEncoding(" <>/=\"'[];:|@#.,-_");
}

} // namespace Fuzz
